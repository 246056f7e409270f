#include "meter_poller/pellmar_app.h"

#include <cstdio>
#include <memory>

#include "common/daemon_kit.h"
#include "common/log.h"
#include "common/run_command.h"
#include "common/time_utils.h"
#include "meter_poller/alarm_pass.h"
#include "meter_poller/block_reads.h"
#include "meter_poller/mqtt_session.h"
#include "meter_poller/pellmar_config.h"
#include "meter_poller/pellmar_log.h"
#include "meter_poller/request_dispatch.h"

namespace gw::meter {

namespace {

// The client lives as long as the process and is never torn down.
MqttClientConfig g_mqtt;

void LogLine(const char* text) {
    WriteLogRotateLog(text);
}

// The own-timer read of every line-1 meter.
void OwnTimerRead(PollerIo& io, std::atomic<int32_t>& req_id) {
    int32_t id = req_id.load();
    id = id < 2001 ? id + 1 : 1;
    req_id = id;
    const RS485PortConfig& port = io.params.RS485PortConfig[0];
    std::printf("\n ******************** App ID = %d ******************** \n", 12);
    std::printf("\n ******************** Req ID = %d ******************** \n", id);
    std::printf("\n ******************** Interface ID = %d ******************** \n", 1);
    std::printf("num_of_meters : %d\n", port.i32_NumberOfMeters);
    for (int32_t i = 0; i < port.i32_NumberOfMeters; ++i) {
        std::printf("sSendParams.MqttAppDataReqFields.i32_TempMeterID : %d\n", i);
        std::printf("sSendParams.MqttAppDataReqFields.i32_UniqueMeterID : %d\n", i);
        std::printf("sSendParams.MqttAppDataReqFields.i32_MeterID : %d\n", i + 1);
        std::printf("sSendParams.MqttAppDataReqFields.i32_InterfaceID : %d\n", 1);
        MeterRequest request;
        request.record_type = kRecordMulti;
        request.req_id = id;
        request.line = 1;
        request.meter = i + 1;
        ReadMeter(io, request);
        SleepInMilliSecond(500);
    }
}

// After the lock and the signal thread: the settings, the MQTT client and
// the loop.
int RunPellmarLoop() {
    // The parameter block lives as long as the process.
    static std::unique_ptr<SendParams> params(new SendParams());
    if (ReadPellmarConfigs(*params) != 0) {
        ReportMainConfigFailure(LogLine);
        return -1;
    }

    static std::mutex bus_mutex;
    static std::atomic<int32_t> req_id{0};
    static PollerIo io{
        *params, bus_mutex, [](const std::string& topic, const std::string& payload) {
            return Mosquitto_Publish(g_mqtt, params->MqttTopics.i32_PublishQOS, topic, payload);
        }};
    // No bound: every request that arrives is served, in arrival order.
    static MessageWorker worker(0, RequestHandler(io, req_id));
    worker.Start();
    if (Mosquitto_Initialization(g_mqtt, params->MqttTopics, worker) != 0) {
        std::puts("Error in Mqtt Initialization Main");
        return -1;
    }

    static AlarmPass alarm_pass(io);
    alarm_pass.LoadStateFiles();

    const RS485PortConfig& line1 = params->RS485PortConfig[0];
    const FixedPacketConfig& fp = params->FixedPacketConfig;
    // Both duties, where enabled, run in the first pass of the loop; intervals
    // are measured on the monotonic clock, so setting the wall clock back does
    // not stop them.
    bool alarm_ran = false;
    bool own_ran = false;
    double last_alarm = 0;
    double last_own = 0;
    for (;;) {
        const double now = MonotonicSeconds();
        std::printf("psSendParams->RS485PortConfig[0].runAlarmflagscript=%d\n",
                    line1.runAlarmflagscript);
        if (line1.runAlarmflagscript == 1 &&
            (!alarm_ran || now - last_alarm >= static_cast<double>(fp.ui32_PeriodicTime))) {
            alarm_ran = true;
            last_alarm = now;
            std::printf("Periodically calling time = %s\n",
                        NowYearFirst(StampLines::kSuccess).c_str());
            alarm_pass.Run();
        }
        if (fp.DisableVendrik == 1 &&
            (!own_ran ||
             now - last_own >=
                 static_cast<double>(
                     params->SourceConfig.EMeterRS485Line1DataSourcePerPublishInterval))) {
            own_ran = true;
            last_own = now;
            OwnTimerRead(io, req_id);
        }
        SleepInMilliSecond(MainLoopPauseMs(params->MqttTopics.i32_MainLoopWaitIntervalInMilliSec));
    }
}

}  // namespace

int RunPellmar(int argc, char** argv) {
    DaemonFace face = BannerFace({kPellmarLogDir, kPellmarLogFile, kPellmarLogRotateConfig,
                                  "/tmp/Pellmar1", "Pellmar1", "Pellmar1", nullptr, LogLine});
    face.run = RunPellmarLoop;
    return RunDaemonFace(face, argc, argv);
}

}  // namespace gw::meter
