#include "mqtt_forwarder/ostrel_app.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "common/log.h"
#include "common/process_handler.h"
#include "common/run_command.h"
#include "common/signal_thread.h"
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
}  // namespace

void SigHandler(int signal_number) {
    const char* message = nullptr;
    if (signal_number == SIGINT)
        message = "OstrelApp: received SIGINT";
    else if (signal_number == SIGTERM)
        message = "OstrelApp: received SIGTERM";
    else
        return;
    CloseUnixDomainSocket();
    FileLogger(message);
    ExitProcess(0);
}

int OstrelMain(int argc, char** argv) {
    UseLineBufferedStdout();
    TRACE_START("SenderMain");
    InitGlobals();
    ReadConfigFiles();
    if (!Genericcfg.LogFileDir.empty())
        MakeDirectories(Genericcfg.LogFileDir);
    SetOstrelLogPath(Genericcfg.LogFileDir, Genericcfg.LogFileName);
    std::printf("Log File:%s\n", OstrelLogPath().c_str());

    // Signals go to a thread of their own, set up before any other thread.
    if (StartSignalThread(SigHandler, "OstrelApp") != 0) {
        std::printf("Failed to handle SIGINT");
        FileLogger("OstrelAppRS485DIO: Failed to handle SIGINT");
        std::printf("Failed to handle SIGTERM");
        FileLogger("OstrelAppRS485DIO: Failed to handle SIGTERM");
    }

    const char* name = argc > 1 ? argv[1] : (argc > 0 ? argv[0] : "Ostrel");
    const int instance = ProcessHandler(kLockPath, 1, name);
    if (instance == 0) {
        std::printf("OstrelAppRS485DIO Started as Daemon\n");
        FileLogger("OstrelAppRS485DIO Started As Daemon");
    } else if (instance == 1) {
        std::printf("Client able to connect to Daemon\n");
        CloseUnixDomainSocket();
        FileLogger("OstrelAppRS485DIO Started As Client");
        return 1;
    } else {
        std::printf("Error in handling Daemon\n");
        CloseUnixDomainSocket();
        FileLogger("Error in handling Daemon OstrelAppRS485DIO");
        return 1;
    }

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
