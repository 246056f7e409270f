#include "collector/send_thread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "collector/ack_update.h"
#include "collector/corvane_mqtt.h"
#include "collector/db_reader.h"
#include "collector/send_gate.h"
#include "collector/source_info.h"
#include "common/board_status.h"
#include "common/root_path.h"
#include "common/time_utils.h"
#include "common/trace.h"

namespace {

const char* kModule = "send_thread.cpp";

// The order in which a pass visits the sources.
constexpr Source kVisitOrder[kSourceCount] = {Source::kAIO,   Source::kDIO,   Source::kTemperature,
                                              Source::kRS232, Source::kRS485, Source::kSNMP};

// Per source: the monotonic milliseconds of its last failed send step, 0
// while its last step did not fail.
std::atomic<int64_t> g_failed_send_ms[kSourceCount];

int64_t MonotonicMilliseconds() {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void RetryTest(SourceSendState& st, int32_t interval, uint32_t now) {
    uint32_t since = now - st.LastSentTime.load();
    if (since >= static_cast<uint32_t>(interval) && st.Released.load() == 0 &&
        st.FirstSent.load() == 1) {
        // The re-send does not wait for a message to open the send gate: on
        // a quiet board none may come.
        if (st.Retry.exchange(1) == 0)
            OpenSendGate();
    }
}

// A source whose send step failed (its file could not be read, its row made
// no packet, the publish failed) is tried again once the pause is over,
// whether a message has come or not: the readers of the polled sources close
// the gate on every pass, also on the pass where this one failed.
void OpenGateAfterFailedSends() {
    const int64_t now = MonotonicMilliseconds();
    for (std::atomic<int64_t>& failed : g_failed_send_ms) {
        const int64_t at = failed.load();
        if (at != 0 && now - at >= static_cast<int64_t>(kFailedSendRetryPauseMs)) {
            failed = 0;
            OpenSendGate();
        }
    }
}

}  // namespace

uint32_t MonotonicWholeSeconds() {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        printf(
            "FILE:%s:LINE:%d:FUNCTION:%s: => Error: 'clock_gettime' Failed : %s : Error "
            "Number:%d\n",
            kModule, __LINE__, __func__, strerror(errno), errno);
        return 0;
    }
    return static_cast<uint32_t>(ts.tv_sec);
}

void UpdateWanStatus(const CorvaneMainStructure& s) {
    if (s.CorvaneSourcesConfig.i32_EnableLanMqtt != 0) {
        gui8_WanStatus = 1;
        return;
    }
    const WanState wan = ReadNetworkStatusFile();
    if (wan != WanState::kUnknown)
        gui8_WanStatus = wan == WanState::kUp ? 1 : 0;
}

int SendUnsentSourceCVDBRecord(CorvaneMainStructure* s, Source src, MqttClientConfig* cfg) {
    const uint32_t stored_before = gui32_StoredRecordCount[src].load();
    int rc = ReadSourceCVDBRecordAndPublish(s, src, cfg);
    // A row stored while the read ran was not seen by it: the writer has
    // already marked the source as having rows, which must stand.
    if (rc == 0 && gui32_StoredRecordCount[src].load() == stored_before) {
        SendStateOf(src).NoRecords = 1;
        printf("Failure: %s no record to be published\n", SourceInfo(src).reader);
    }
    return rc;
}

void SendSourceCVDBRecord(CorvaneMainStructure* s, Source src, MqttClientConfig* cfg,
                          double snapshot) {
    TRACE_START(kModule);
    const CorvaneSourceInfo& info = SourceInfo(src);
    SourceSendState& st = SendStateOf(src);
    if (info.polled)
        st.Released = 1;
    if (src != Source::kDIO && src != Source::kTemperature && gui8_WanStatus.load() != 1) {
        printf(src == Source::kRS232 ? "wan is down, can not send RS232 records to backend.\n"
                                     : "wan is down, can not send records to backend.\n");
        TRACE_END(kModule);
        return;
    }
    if (st.Retry.load() == 1)
        printf("forcefully sending unsent %s record = %d\n ..\n", info.name, st.LastSentNum.load());
    if (!(st.FirstSent.load() == 0 || st.Released.load() == 1 || st.Retry.load() == 1)) {
        TRACE_END(kModule);
        return;  // the row in flight is still awaited
    }
    // Publishing a row and recording it as in flight happen together, before
    // its acknowledgement can be matched against the last-sent number.
    std::lock_guard<std::mutex> lock(SourceSendMutex(src));
    int rc = SendUnsentSourceCVDBRecord(s, src, cfg);
    if (rc >= 1) {
        st.Released = 0;
        st.FirstSent = 1;
        st.Retry = 0;
        if (snapshot == st.FlagSetTime.load())
            st.Due = 0;
        st.LastSentTime = MonotonicWholeSeconds();
        st.LastSentNum = rc;
        ForgetRefusals(src, rc);
        g_failed_send_ms[src] = 0;
    } else if (rc == 0) {
        printf("Failure: %s no unsent record present\n", info.unsent_step);
        g_failed_send_ms[src] = 0;
    } else {
        printf("Failure: %s\n", info.unsent_step);
        const int64_t now = MonotonicMilliseconds();
        g_failed_send_ms[src] = now != 0 ? now : 1;
    }
    TRACE_END(kModule);
}

void SendRecordsPass(CorvaneMainStructure* s, MqttClientConfig* cfg) {
    const uint16_t pause = s->CorvaneGenericConfig.ui16_MainWhileLoopSleepInterval;
    OpenGateAfterFailedSends();
    if (!SendGateOpenForPass()) {
        printf("gi32_SendRecordsFlag is not set\n");
        return;
    }
    UpdateWanStatus(*s);
    if (gui8_WanStatus.load() != 1) {
        printf("WAN is down. \n");
        SleepInMilliSecond(2000, true);
        return;
    }
    if (s->CorvaneGenericConfig.ui16_CustomerDataBaseReadWriteUpdateEnable != 0)
        return;
    for (Source src : kVisitOrder) {
        if (!SourceEnabled(*s, src))
            continue;
        SourceSendState& st = SendStateOf(src);
        bool due = st.Due.load() == 1 || st.FirstSent.load() != 1 || st.Retry.load() == 1;
        if (!due || st.NoRecords.load() != 0)
            continue;
        SendSourceCVDBRecord(s, src, cfg, st.FlagSetTime.load());
    }
    SleepInMilliSecond(pause, true);
}

void* SendRecordsThread(void* /*arg*/) {
    printf("Send records thread started\n");
    for (;;) {
        try {
            SendRecordsPass(&gCorvaneMainStructure, &gCorvaneMqttClient);
        } catch (const std::exception& e) {
            printf("SendRecordsThread: %s\n", e.what());
        }
        SleepInMilliSecond(1000, true);
    }
    return nullptr;
}

void SetAIDBRetryFlag() {
    RetryTest(SendStateOf(Source::kAIO),
              gCorvaneMainStructure.CorvaneSourcesConfig.i32_DataSourcesPublishInterval[AIO],
              MonotonicWholeSeconds());
}

void SetDIDBRetryFlag() {
    RetryTest(SendStateOf(Source::kDIO),
              gCorvaneMainStructure.CorvaneSourcesConfig.i32_DataSourcesPublishInterval[DIO],
              MonotonicWholeSeconds());
}

void SetTemperatureDBRetryFlag() {
    RetryTest(
        SendStateOf(Source::kTemperature),
        gCorvaneMainStructure.CorvaneSourcesConfig.i32_DataSourcesPublishInterval[TEMPERATURE],
        MonotonicWholeSeconds());
}

void SetRS485DBRetryFlag() {
    const CorvaneSourcesConfigT& c = gCorvaneMainStructure.CorvaneSourcesConfig;
    uint32_t now = MonotonicWholeSeconds();
    if (c.i32_DataSourcesRS485EnableFlags[RS485Line1] == 1)
        RetryTest(SendStateOf(Source::kRS485), c.i32_DataSourcesRS485PublishInterval[RS485Line1],
                  now);
    if (c.i32_DataSourcesRS485EnableFlags[RS485Line2] == 1)
        RetryTest(SendStateOf(Source::kRS485), c.i32_DataSourcesRS485PublishInterval[RS485Line2],
                  now);
}

void SetRS232DBRetryFlag() {
    const CorvaneSourcesConfigT& c = gCorvaneMainStructure.CorvaneSourcesConfig;
    if (c.i32_DataSourcesRS232EnableFlags[RS232Line1] == 1)
        RetryTest(SendStateOf(Source::kRS232), c.i32_DataSourcesRS232PublishInterval[RS232Line1],
                  MonotonicWholeSeconds());
}

void SetSNMPDBRetryFlag() {
    const CorvaneSourcesConfigT& c = gCorvaneMainStructure.CorvaneSourcesConfig;
    if (c.i32_DataSourcesSNMPEnableFlags[SNMPLine1] == 1)
        RetryTest(SendStateOf(Source::kSNMP), c.i32_DataSourcesSNMPPublishInterval[SNMPLine1],
                  MonotonicWholeSeconds());
}
