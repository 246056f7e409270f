#include "collector/corvane_types.h"

CorvaneMainStructure gCorvaneMainStructure;
CloudConnectSendFlags gCloudConnectSendFlags;
std::atomic<uint8_t> gui8_WanStatus{0};
std::atomic<int32_t> gi32_SendRecordsFlag{0};
std::atomic<double> gf64_SendAICVDBRecordFlagSetTime{0.0};
std::atomic<double> gf64_SendDIOCVDBRecordFlagSetTime{0.0};
std::atomic<double> gf64_SendTemperatureCVDBRecordFlagSetTime{0.0};
std::atomic<double> gf64_SendRS485CVDBRecordFlagSetTime{0.0};
std::atomic<double> gf64_SendRS232CVDBRecordFlagSetTime{0.0};
std::atomic<double> gf64_SendSNMPCVDBRecordFlagSetTime{0.0};
std::atomic<int32_t> gi32_LastSentCVDBRecordNum[20];
std::atomic<int32_t> gi32_RS485LastSentCVDBRecordNum{0};
std::atomic<int32_t> gi32_RS232LastSentCVDBRecordNum{0};
std::atomic<int32_t> gi32_SNMPLastSentCVDBRecordNum{0};

std::atomic<uint32_t> gui32_StoredRecordCount[6];

SourceSendState SendStateOf(Source src) {
    CloudConnectSendFlags& f = gCloudConnectSendFlags;
    switch (src) {
        case Source::kRS485:
            return {f.gui8_RS485SendCVDBRecordRetryFlags, f.gui8_RS485NoCVDBRecordsToPublish,
                    f.gui8_RS485FirstCVDBRecordSent,      f.gui8_RS485SendCVDBRecordFlags,
                    f.gui8_RS485SendUnsentCVDBRecord,     f.gui32_RS485LastCVDBRecordSentTime,
                    gi32_RS485LastSentCVDBRecordNum,      gf64_SendRS485CVDBRecordFlagSetTime};
        case Source::kRS232:
            return {f.gui8_RS232SendCVDBRecordRetryFlags, f.gui8_RS232NoCVDBRecordsToPublish,
                    f.gui8_RS232FirstCVDBRecordSent,      f.gui8_RS232SendCVDBRecordFlags,
                    f.gui8_RS232SendUnsentCVDBRecord,     f.gui32_RS232LastCVDBRecordSentTime,
                    gi32_RS232LastSentCVDBRecordNum,      gf64_SendRS232CVDBRecordFlagSetTime};
        case Source::kSNMP:
            return {f.gui8_SNMPSendCVDBRecordRetryFlags, f.gui8_SNMPNoCVDBRecordsToPublish,
                    f.gui8_SNMPFirstCVDBRecordSent,      f.gui8_SNMPSendCVDBRecordFlags,
                    f.gui8_SNMPSendUnsentCVDBRecord,     f.gui32_SNMPLastCVDBRecordSentTime,
                    gi32_SNMPLastSentCVDBRecordNum,      gf64_SendSNMPCVDBRecordFlagSetTime};
        default: {
            int i = src;  // AIO 0, DIO 1, TEMPERATURE 2
            std::atomic<double>& stamp = src == Source::kAIO ? gf64_SendAICVDBRecordFlagSetTime
                                         : src == Source::kDIO
                                             ? gf64_SendDIOCVDBRecordFlagSetTime
                                             : gf64_SendTemperatureCVDBRecordFlagSetTime;
            return {f.gui8_SendCVDBRecordRetryFlags[i], f.gui8_NoCVDBRecordsToPublish[i],
                    f.gui8_FirstCVDBRecordSent[i],      f.gui8_SendCVDBRecordFlags[i],
                    f.gui8_SendUnsentCVDBRecord[i],     f.gui32_LastCVDBRecordSentTime[i],
                    gi32_LastSentCVDBRecordNum[i],      stamp};
        }
    }
}

void Initialize_GlobalVariables() {
    gCorvaneMainStructure = CorvaneMainStructure();
    const auto clear = [](auto&... values) { ((values = 0), ...); };
    for (int s = 0; s < kSourceCount; ++s) {
        SourceSendState st = SendStateOf(static_cast<Source>(s));
        clear(st.Retry, st.NoRecords, st.FirstSent, st.Due, st.Released, st.LastSentTime,
              st.LastSentNum, st.FlagSetTime);
    }
    CloudConnectSendFlags& f = gCloudConnectSendFlags;
    for (int i = 0; i < 20; ++i) {
        clear(f.gui8_SendCVDBRecordRetryFlags[i], f.gui8_NoCVDBRecordsToPublish[i],
              f.gui8_FirstCVDBRecordSent[i], f.gui8_SendCVDBRecordFlags[i],
              f.gui8_SendUnsentCVDBRecord[i], f.gui32_LastCVDBRecordSentTime[i],
              gi32_LastSentCVDBRecordNum[i]);
    }
    gui8_WanStatus = 0;
    gi32_SendRecordsFlag = 0;
}

bool SourceEnabled(const CorvaneMainStructure& s, Source src) {
    const CorvaneSourcesConfigT& c = s.CorvaneSourcesConfig;
    switch (src) {
        case Source::kAIO:
            return c.i32_DataSourcesEnableFlags[AIO] == 1;
        case Source::kDIO:
            return c.i32_DataSourcesEnableFlags[DIO] == 1;
        case Source::kTemperature:
            return c.i32_DataSourcesEnableFlags[TEMPERATURE] == 1;
        case Source::kRS485:
            for (int l = RS485Line1; l <= RS485Line4; ++l)
                if (c.i32_DataSourcesRS485EnableFlags[l] == 1)
                    return true;
            return false;
        case Source::kRS232:
            return c.i32_DataSourcesRS232EnableFlags[RS232Line1] == 1;
        case Source::kSNMP:
            return c.i32_DataSourcesSNMPEnableFlags[SNMPLine1] == 1;
        default:
            return false;
    }
}
