/*
 * Starts the forwarder: the globals are reset, the configuration is read into them, and the daemon
 * frame is given callbacks for logging, opening the log and running the bridge. The order matters,
 * because OpenLog and RunBridge work from globals that ReadConfigFiles has filled. RunBridge keeps
 * its thread in the local broker loop and, once that returns, in an endless sleep.
 */
#include "mqtt_forwarder/ostrel_app.h"

#include <cstdio>
#include <string>

#include "common/daemon_kit.h"
#include "common/log.h"
#include "common/root_path.h"
#include "common/run_command.h"
#include "common/trace.h"
#include "forwarding/forwarder_face.h"
#include "forwarding/shared_utilities.h"
#include "mqtt_forwarder/broker_bridge.h"
#include "mqtt_forwarder/ostrel_config.h"
#include "mqtt_forwarder/ostrel_log.h"
#include "mqtt_forwarder/record_relay.h"

namespace gw::mqtt {

namespace {
constexpr const char* kLockPath = "/tmp/OstrelApp";
constexpr uint32_t kIdleSleepMs = 6000;

void LogLine(const char* text) {
    FileLogger(text);
}

void OpenLog() {
    if (!Genericcfg.LogFileDir.empty())
        MakeDirectories(Genericcfg.LogFileDir);
    SetOstrelLogPath(Genericcfg.LogFileDir, Genericcfg.LogFileName);
    std::printf("Log File:%s\n", OstrelLogPath().c_str());
}

// The forwarder's loop: the broker clients; when they cannot be set up or
// the local loop ends, the daemon idles holding its instance socket until a
// signal ends it.
int RunBridge() {
    WarnAboutConfiguration();
    BridgeSettings settings;
    // The settings hold the addresses of the global broker records, so the bridge sees whatever
    // those globals contain at the time it reads them.
    settings.local = &mosq1_local_cfg;
    settings.external = &mosq2_external_cfg;
    settings.enable_mqtt_command = OstrelConfig.ui32_EnableMQTTCommand;
    settings.on_message_mosq1 = on_message_mosq1;
    settings.local_sub_qos = SubscribeQos;
    const int rc = mosquitto_clients_start(settings);
    const std::string line = rc == 1 ? "OstrelApp idle: the broker clients could not be set up"
                                     : "OstrelApp idle: the local broker loop ended";
    std::printf("%s\n", line.c_str());
    FileLogger(line);
    // Neither result leads to another attempt: the process stays in this loop without calling the
    // bridge again.
    for (;;)
        gw::fwd::millisecond_sleep(kIdleSleepMs);
}
}  // namespace

int OstrelMain(int argc, char** argv) {
    UseLineBufferedStdout();
    TRACE_START("SenderMain");
    InitGlobals();
    // The result counts the forwarder's own files that were read, so one readable file out of five
    // is enough to go on.
    if (ReadConfigFiles() == 0) {
        return gw::fwd::RefuseStartWithoutConfiguration("OstrelApp",
                                                        "/root/OstrelAppComponent/etc/Config/");
    }
    const DaemonFace face = gw::fwd::ForwarderFace(
        {"OstrelApp", "OstrelAppRS485DIO", kLockPath, ProgramName::kArgv1ElseArgv0, ""}, LogLine,
        OpenLog, RunBridge);
    return RunDaemonFace(face, argc, argv);
}

}  // namespace gw::mqtt
