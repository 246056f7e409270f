#include "mqtt_forwarder/ostrel_app.h"

#include <cstdio>
#include <string>

#include "common/daemon_kit.h"
#include "common/log.h"
#include "common/root_path.h"
#include "common/run_command.h"
#include "common/trace.h"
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
}  // namespace

int OstrelMain(int argc, char** argv) {
    UseLineBufferedStdout();
    TRACE_START("SenderMain");
    InitGlobals();
    if (ReadConfigFiles() == 0) {
        // Without any of its own files the forwarder would run with no broker,
        // no topic and no log: refuse, saying where it looked.
        const std::string line =
            "OstrelApp: none of its configuration files could be read (looked in " +
            WhereLooked("/root/OstrelAppComponent/etc/Config/") + "); not starting";
        std::printf("%s\n", line.c_str());
        std::fprintf(stderr, "%s\n", line.c_str());
        return 1;
    }
    if (!Genericcfg.LogFileDir.empty())
        MakeDirectories(Genericcfg.LogFileDir);
    SetOstrelLogPath(Genericcfg.LogFileDir, Genericcfg.LogFileName);
    std::printf("Log File:%s\n", OstrelLogPath().c_str());

    // Signals go to a thread of their own, set up before any other thread.
    StartDaemonSignals(
        "OstrelApp", SigHandlerForm::kLogReceived, LogLine,
        {{"Failed to handle SIGINT", "OstrelAppRS485DIO: Failed to handle SIGINT"},
         {"Failed to handle SIGTERM", "OstrelAppRS485DIO: Failed to handle SIGTERM"}});

    const char* name = argc > 1 ? argv[1] : (argc > 0 ? argv[0] : "Ostrel");
    if (TakeInstanceLock(kLockPath, name, PlainInstanceTexts("OstrelAppRS485DIO"), LogLine) !=
        InstanceOutcome::kDaemon)
        return 1;

    WarnAboutConfiguration();
    BridgeSettings settings;
    settings.local = &mosq1_local_cfg;
    settings.external = &mosq2_external_cfg;
    settings.enable_mqtt_command = OstrelConfig.ui32_EnableMQTTCommand;
    settings.on_message_mosq1 = on_message_mosq1;
    const int rc = mosquitto_clients_start(settings);
    const std::string line = rc == 1 ? "OstrelApp idle: the broker clients could not be set up"
                                     : "OstrelApp idle: the local broker loop ended";
    std::printf("%s\n", line.c_str());
    FileLogger(line);
    for (;;)
        gw::fwd::millisecond_sleep(kIdleSleepMs);
}

}  // namespace gw::mqtt
