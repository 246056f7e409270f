#include "rule_engine/wendle_service.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <vector>

#include "common/daemon_kit.h"
#include "common/io_service_functions.h"
#include "common/log.h"
#include "common/mqtt_helpers.h"
#include "common/process_handler.h"
#include "common/run_command.h"
#include "common/signal_thread.h"
#include "common/time_utils.h"
#include "common/trace.h"
#include "rule_engine/rules.h"

namespace gw::wendle {

namespace {

constexpr const char* kModule = "WendleApp";
constexpr const char* kLockPath = "/tmp/WendleApp";
constexpr const char* kLogrotateConfig = "/etc/logrotate.d/WendleLogRotateConfig";

// The rules' log lines go to the daemon's log.
void LogLine(const std::string& line) {
    gw::iosvc::FileLogger(line);
}

}  // namespace

WendleService::WendleService() {
    client_params_.id_base = "MosqDorrin";
    // The configuration sets no host: the client's default, "localhost".
    client_params_.host = "localhost";
    client_params_.debug = true;
}

int WendleService::Mosquitto_Publish(const std::string& text) {
    // One attempt; a failure is printed and the command dropped.
    if (mosquitto_client_publish_text(&client_, config_.MqttTopics.i8_InternalCmdPublishTopic,
                                      text) != 0) {
        std::printf("Failure: mosquitto_client_publish\n");
        std::printf("retrying - %d time\n", 1);
        return 1;
    }
    std::printf("Success: mosquitto_client_publish\n");
    std::printf("retrying - %d time\n", 0);
    return 0;
}

void WendleService::PerformOnMessageAction(const std::string& topic, const std::string& payload) {
    std::printf("topic = <%s>\n", topic.c_str());
    std::printf("payloadlen = <%zu>\n", payload.size());
    const std::optional<SensorType> kind = EventKind(topic);
    if (!kind) {
        return;
    }
    const std::vector<std::string> commands =
        CommandsForEvent(config_, *kind, payload, &gi32_CommandSeqNo, LogLine);
    for (const std::string& command : commands) {
        std::printf("RelayCommand = <%s>\n", command.c_str());
        Mosquitto_Publish(command);
        // SendIntervalInSec is slept as milliseconds, the unit the deployed
        // files were tuned to (the pause runs on the network thread).
        SleepInMilliSecond(config_.ui16_SendInterval);
    }
}

void WendleService::HandleSignal(int signal_number) {
    gw::iosvc::FileLogger("SigHandler call back function called");
    if (signal_number != SIGINT && signal_number != SIGTERM) {
        return;
    }
    gw::iosvc::FileLogger(signal_number == SIGINT ? "Wendle: SIGINT" : "Wendle: SIGTERM");
    CloseUnixDomainSocket();
    ExitProcess(0);
}

int WendleService::Main(int argc, char** argv) {
    UseLineBufferedStdout();
    TRACE_START(kModule);
    const std::string program = argc > 1 ? argv[1] : (argc > 0 ? argv[0] : "Wendle");
    config_ = WendleConfig();
    ReadConfig(&config_);
    if (!config_.GenericConfig.i8_LogFileDir.empty()) {
        MakeDirectories(config_.GenericConfig.i8_LogFileDir);
    }
    gw::iosvc::SetUpFileLogger(config_.GenericConfig.i8_LogFilePath, kLogrotateConfig);

    const InstanceTexts texts = ProgramInstanceTexts(program, "Wendle", " ");
    const InstanceOutcome lock = TakeInstanceLock(kLockPath, program.c_str(), texts, vFileLogger);
    if (lock != InstanceOutcome::kDaemon) {
        TRACE_END(kModule);
        return lock == InstanceOutcome::kClient ? 0 : 1;
    }
    StartObjectSignals([this](int signal_number) { HandleSignal(signal_number); }, "Wendle",
                       vFileLogger,
                       {{"Failed to handle SIGINT\n", "Wendle: Failed to handle SIGINT"},
                        {"Failed to handle SIGTERM\n", "Wendle: Failed to handle SIGTERM"}});
    std::vector<std::string> topics;
    for (int k = 0; k < config_.MqttTopics.ui16_NumofSubscribeTopics; ++k) {
        topics.push_back(config_.MqttTopics.i8_SubscribeTopics[static_cast<size_t>(k)]);
    }
    // The publish-topic check looks at the topic every command goes to.
    client_params_.check_topic = config_.MqttTopics.i8_InternalCmdPublishTopic.c_str();
    if (gw::iosvc::Mosquitto_Initialization(&client_, client_params_, topics, &message_handler_) !=
        0) {
        std::printf("Failure: Mosquitto_Initialization, So returning from Main thread\n");
        TRACE_END(kModule);
        return 1;
    }
    std::printf("Sucesss: Mosquitto_Initialization\n");
    for (;;) {
        SleepInMilliSecond(1000, true);
    }
}

}  // namespace gw::wendle
