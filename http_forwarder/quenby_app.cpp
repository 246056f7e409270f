#include "http_forwarder/quenby_app.h"

#include <cstdio>
#include <string>

#include "common/daemon_kit.h"
#include "common/log.h"
#include "common/root_path.h"
#include "common/run_command.h"
#include "common/trace.h"
#include "forwarding/forwarder_face.h"
#include "forwarding/shared_utilities.h"
#include "http_forwarder/http_transfer.h"
#include "http_forwarder/quenby_config.h"
#include "http_forwarder/quenby_mqtt.h"

namespace gw::http {

namespace {

const char* const kModule = "QuenbyApp";

// The daemon's global records; they live as long as the process.
MqttClientConfig g_client;
QuenbyContext g_context;

void LogLine(const char* text) {
    FileLogger(text);
}

// The start-up's trace end, named as the start-up's own from the steps it
// hands to the face.
void EndTrace(int line) {
    TraceLine(kModule, line, "QuenbyMain", "END");
}

// Clears the configuration, the WAN flags and the send state.
void InitGlobals() {
    g_context.config = QuenbyConfig();
    g_context.indexes = RecordTokenIndexes();
    g_context.flags = QuenbyFlags();
    g_context.publish = PublishData();
    g_context.server_response.clear();
}

// The forwarder's loop: the records are handled on the MQTT client's worker
// as they arrive; this thread only waits for a signal to end the process.
int RunForwarder() {
    const ServerClientSettings& server = g_context.config.ServerClientCfg;
    if ((server.httpauthenable == 1 || server.httpauthenable == 2) &&
        server.pc8_HTTPServerURL.compare(0, 7, "http://") == 0) {
        FileLogger("QuenbyApp: authentication configured for a plain http:// URL");
    }
    HttpGlobalInit();
    if (qv_mosquitto_initialization(g_client, g_context) != 0) {
        printf("Failure: qv_mosquitto_initialization, So returning from Main thread\n");
        FileLogger("Failure: qv_mosquitto_initialization, So returning from Main thread");
        EndTrace(__LINE__);
        return -1;
    }
    printf("Sucesss: qv_mosquitto_initialization\n");
    while (true) {
        millisecond_sleep(6000);
    }
}

void OpenLog() {
    const GenericSettings& generic = g_context.config.Genericcfg;
    if (!generic.LogFileDir.empty()) {
        MakeDirectories(generic.LogFileDir);
    }
    const std::string log_path = LogFilePathOf(g_context.config);
    printf("Log File:%s\n", log_path.c_str());
    SetUpDayFirstLogFile(log_path, "/etc/logrotate.d/QuenbyLogrotateConfig");
}

}  // namespace

int QuenbyMain(int argc, char** argv) {
    UseLineBufferedStdout();
    TRACE_START(kModule);
    InitGlobals();
    if (ReadConfig(g_context.config, g_context.indexes) == 0) {
        TRACE_END(kModule);
        return gw::fwd::RefuseStartWithoutConfiguration("QuenbyApp",
                                                        "/root/QuenbyAppComponent/etc/Config/");
    }
    const DaemonFace face =
        gw::fwd::ForwarderFace({"Quenby", "QuenbyApp", "/tmp/Quenby", ProgramName::kArgv0, "\n"},
                               LogLine, OpenLog, RunForwarder, [] { EndTrace(__LINE__); });
    return RunDaemonFace(face, argc, argv);
}

}  // namespace gw::http
