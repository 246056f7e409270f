// Example daemon over the common runtime: it is the only instance of its name,
// logs to its own file, handles signals on the signal thread, and answers every
// message on "example/in" with "got:<payload>" on "example/out".
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/log.h"
#include "common/mqtt_client.h"
#include "common/process_handler.h"
#include "common/run_command.h"
#include "common/signal_thread.h"
#include "common/time_utils.h"

namespace {

constexpr const char* kName = "ExampleDaemon";
MqttClientConfig g_cfg;

void SigHandler(int signal_number) {
    const char* what = signal_number == SIGINT    ? "SIGINT"
                       : signal_number == SIGTERM ? "SIGTERM"
                       : signal_number == SIGBUS  ? "SIGBUS"
                                                  : nullptr;
    if (what == nullptr) {
        return;
    }
    std::printf("%s %s\n", kName, what);
    WriteLogMessage("%s: %s", kName, what);
    if (signal_number != SIGBUS) {
        CloseUnixDomainSocket();
        ExitProcess(0);
    }
}

void OnMessage(struct mosquitto* /*mosq*/, void* obj, const struct mosquitto_message* message) {
    auto* cfg = static_cast<MqttClientConfig*>(obj);
    if (mosquitto_client_message_prologue(cfg, message) != 1) {
        return;
    }
    const mosquitto_message& copy = cfg->message_broker;
    std::lock_guard<std::mutex> lock(cfg->publish_mutex);
    cfg->topic = "example/out";
    cfg->message = "got:" + std::string(static_cast<const char*>(copy.payload),
                                        copy.payload != nullptr ? copy.payloadlen : 0);
    cfg->msglen = static_cast<int>(cfg->message.size());
    if (mosquitto_client_publish(cfg) != 0) {
        WriteLogMessage("%s", "mosquitto_client_publish failure");
    }
}

int BringUpClient() {
    mosquitto_client_config_init(&g_cfg, kClientDefaultsCommon);
    g_cfg.debug = true;
    g_cfg.topics = {"example/in"};
    g_cfg.topic_count = 1;
    g_cfg.on_message = OnMessage;
    if (mosquitto_client_topic_check(&g_cfg, CLIENT_SUB) != 0 ||
        mosquitto_client_init(&g_cfg, "mosqExample") != 0) {
        return -1;
    }
    for (int attempt = 1; attempt <= 4; ++attempt) {
        if (mosquitto_client_connect(&g_cfg) == 0) {
            return 0;
        }
        std::printf("Failure: mosquitto_client_connect\n");
        if (attempt < 4) {
            SleepInMilliSecond(1000);
        }
    }
    WriteLogMessage("%s", "mosquitto_client_connect failure & number of retries over");
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    (void)argc;
    UseLineBufferedStdout();
    const char* program = argv[0] != nullptr ? argv[0] : kName;
    MakeDirectories("/tmp/Log/ExampleApp");
    InitLogFile("/tmp/Log/ExampleApp/ExampleLog.txt");

    const int instance = ProcessHandler("/tmp/ExampleDaemon", 1, program);
    if (instance == 1) {
        std::printf("/$$$$$$$$$$$$$$ Client able to connect to Daemon <%s> $$$$$$$$$$$$$$$$$/\n",
                    program);
        CloseUnixDomainSocket();
        WriteLogMessage("%s", "ExampleDaemon Started As Client");
        return 0;
    }
    if (instance != 0) {
        std::printf("/$$$$$$$$$$ Error in handling Daemon <%s> $$$$$$$$$$$/\n", program);
        CloseUnixDomainSocket();
        WriteLogMessage("%s", "Error in handling Daemon ExampleDaemon");
        return 1;
    }
    std::printf("/$$$$$$$$$$ Start running Daemon <%s> stuff $$$$$$$$$$$$$$$/\n", program);
    WriteLogMessage("%s", "ExampleDaemon Started As Daemon");

    if (StartSignalThread(SigHandler, kName) != 0) {
        std::printf("Failed to handle signals\n");
        WriteLogMessage("%s", "ExampleDaemon: Failed to handle signals");
    }
    if (BringUpClient() != 0) {
        std::printf("Failure: Mosquitto_Initialization\n");
        return 0;
    }
    std::printf("Success: Mosquitto_Initialization\n");
    for (;;) {
        pause();  // everything happens on the network and signal threads
    }
}
