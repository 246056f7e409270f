// Quenby: the HTTP forwarder daemon. Reads its configuration, takes the
// single-instance lock, connects to the board's broker and then only sleeps;
// records are handled as they arrive (quenby_mqtt.h, record_handler.h).
#include <csignal>
#include <cstdio>
#include <string>

#include "common/log.h"
#include "common/process_handler.h"
#include "common/run_command.h"
#include "common/signal_thread.h"
#include "common/trace.h"
#include "forwarding/file_logger.h"
#include "forwarding/shared_utilities.h"
#include "http_forwarder/http_transfer.h"
#include "http_forwarder/quenby_config.h"
#include "http_forwarder/quenby_mqtt.h"

namespace {

const char* const kModule = "QuenbyApp";

// The daemon's global records; they live as long as the process.
MqttClientConfig g_client;
gw::http::QuenbyContext g_context;

void SigHandler(int signal_number) {
    if (signal_number != SIGINT && signal_number != SIGTERM) {
        return;
    }
    CloseUnixDomainSocket();
    gw::http::FileLogger(signal_number == SIGINT ? "Quenby: received SIGINT"
                                                 : "Quenby: received SIGTERM");
    ExitProcess(0);
}

// Clears the configuration, the WAN flags and the send state.
void InitGlobals() {
    g_context.config = gw::http::QuenbyConfig();
    g_context.indexes = gw::http::RecordTokenIndexes();
    g_context.flags = gw::http::QuenbyFlags();
    g_context.publish = gw::http::PublishData();
    g_context.server_response.clear();
}

int Run(const char* program) {
    UseLineBufferedStdout();
    TRACE_START(kModule);
    InitGlobals();
    gw::http::ReadConfig(g_context.config, g_context.indexes);

    const gw::http::GenericSettings& generic = g_context.config.Genericcfg;
    if (!generic.LogFileDir.empty()) {
        MakeDirectories(generic.LogFileDir);
    }
    const std::string log_path = gw::http::LogFilePathOf(g_context.config);
    printf("Log File:%s\n", log_path.c_str());
    gw::http::SetUpFileLogger(log_path, "/etc/logrotate.d/QuenbyLogrotateConfig");

    if (StartSignalThread(SigHandler, "Quenby") != 0) {
        printf("Failed to handle SIGINT\n");
        gw::http::FileLogger("QuenbyApp: Failed to handle SIGINT");
        printf("Failed to handle SIGTERM\n");
        gw::http::FileLogger("QuenbyApp: Failed to handle SIGTERM");
    }

    const int instance = ProcessHandler("/tmp/Quenby", 1, program);
    if (instance == 1) {
        printf("Client able to connect to Daemon\n");
        CloseUnixDomainSocket();
        gw::http::FileLogger("QuenbyApp Started As Client");
        TRACE_END(kModule);
        return 1;
    }
    if (instance != 0) {
        printf("Error in handling Daemon\n");
        CloseUnixDomainSocket();
        gw::http::FileLogger("Error in handling Daemon QuenbyApp");
        TRACE_END(kModule);
        return 1;
    }
    printf("QuenbyApp Started as Daemon\n");
    gw::http::FileLogger("QuenbyApp Started As Daemon");

    const gw::http::ServerClientSettings& server = g_context.config.ServerClientCfg;
    if ((server.httpauthenable == 1 || server.httpauthenable == 2) &&
        server.pc8_HTTPServerURL.compare(0, 7, "http://") == 0) {
        gw::http::FileLogger("QuenbyApp: authentication configured for a plain http:// URL");
    }
    gw::http::HttpGlobalInit();
    if (gw::http::qv_mosquitto_initialization(g_client, g_context) != 0) {
        printf("Failure: qv_mosquitto_initialization, So returning from Main thread\n");
        gw::http::FileLogger("Failure: qv_mosquitto_initialization, So returning from Main thread");
        TRACE_END(kModule);
        return -1;
    }
    printf("Sucesss: qv_mosquitto_initialization\n");
    while (true) {
        gw::http::millisecond_sleep(6000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int status = 1;
    try {
        status = Run(argc > 0 ? argv[0] : "Quenby");
    } catch (const std::exception& e) {
        printf("QuenbyApp: %s\n", e.what());
    }
    // Other threads may still run: end without tearing globals down under them.
    ExitProcess(status & 0xFF);
}
