#include "rule_engine/wendle_service.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "common/callback_fence.h"
#include "common/daemon_kit.h"
#include "common/kits/io_service_face.h"
#include "common/kits/io_service_functions.h"
#include "common/log.h"
#include "common/mqtt_helpers.h"
#include "common/root_path.h"
#include "common/run_command.h"
#include "common/time_utils.h"
#include "common/visible_text.h"
#include "rule_engine/rules.h"

namespace gw::wendle {

namespace {

// Events that may wait for the worker while it pauses between commands.
// Beyond the bound an event is dropped, and said so.
constexpr size_t kQueueMax = kMessageQueueMax;
constexpr size_t kShownPayloadChars = gw::kShownReceivedChars;

// Set once at start-up, before any thread but the main one runs: whether
// the log settings gave a log file at all.
bool g_has_log = false;

// A line for the daemon's log; without a log file it is not written (the
// start-up has said once that the engine runs without one).
void LogText(const char* line) {
    if (g_has_log) {
        vFileLogger(line);
    }
}

// The rules' log lines go to the daemon's log.
void LogLine(const std::string& line) {
    LogText(line.c_str());
}

void ReportDroppedEvent(const ReceivedMessage& message) {
    const std::string line = "Event queue full (" + std::to_string(kQueueMax) +
                             " waiting): event on " + VisibleText(message.topic) + " dropped";
    std::printf("%s\n", line.c_str());
    LogLine(line);
}

void ReportMessageFailure(const char* what) {
    std::printf("Failure: message not handled: %s\n", what);
}

// The client's message callback (network thread); app_data is the service.
void OnMessage(struct mosquitto* /*mosq*/, void* obj, const struct mosquitto_message* message) {
    auto* cfg = static_cast<MqttClientConfig*>(obj);
    if (cfg == nullptr || message == nullptr || cfg->app_data == nullptr) {
        return;
    }
    CallbackFence(ReportMessageFailure, [&] {
        // Every byte the sender sent, a NUL and what follows it included:
        // the payload is printed as it came (in its visible form); the
        // readers take it up to its first NUL.
        static_cast<WendleService*>(cfg->app_data)
            ->Receive(message->topic != nullptr ? message->topic : "", PayloadBytes(message));
    });
}

}  // namespace

WendleService::WendleService()
    : worker_(
          kQueueMax,
          [this](const ReceivedMessage& m) {
              CallbackFence(ReportMessageFailure,
                            [&] { PerformOnMessageAction(m.topic, m.payload); });
          },
          ReportDroppedEvent) {
    client_params_.id_base = "MosqDorrin";
    // The configuration sets no host: the client's default, "localhost".
    client_params_.host = "localhost";
    client_params_.debug = true;
}

int WendleService::Mosquitto_Publish(const std::string& text) {
    // One attempt; a failure is printed and the command dropped.
    return mosquitto_client_publish_reported(&client_,
                                             config_.MqttTopics.i8_InternalCmdPublishTopic, text);
}

void WendleService::Receive(const std::string& topic, const std::string& payload) {
    // Payloads may carry a zero byte (the digital service sends its events
    // with one) or any other byte: shown visibly, never raw.
    std::printf("topic = <%s>\n", VisibleText(topic).c_str());
    std::printf("payload = <%s>\n", VisibleText(payload, kShownPayloadChars).c_str());
    std::printf("payloadlen = <%zu>\n", payload.size());
    if (!EventKind(topic)) {
        return;  // not an event topic: ignored
    }
    worker_.Push({topic, payload});
}

void WendleService::PerformOnMessageAction(const std::string& topic, const std::string& payload) {
    const std::optional<SensorType> kind = EventKind(topic);
    if (!kind) {
        return;
    }
    const std::vector<std::string> commands =
        CommandsForEvent(config_, *kind, payload, &gi32_CommandSeqNo, LogLine);
    for (const std::string& command : commands) {
        std::printf("RelayCommand = <%s>\n", VisibleText(command).c_str());
        Mosquitto_Publish(command);
        // SendIntervalInSec is slept as milliseconds, the unit the deployed
        // files were tuned to. The pause runs here on the worker, so the
        // next command leaves that much later while events keep arriving.
        SleepInMilliSecond(config_.ui16_SendInterval);
    }
}

void WendleService::HandleSignal(int signal_number) {
    LogText("SigHandler call back function called");
    gw::iosvc::EndOnSignal(signal_number, LogText, "Wendle: SIGINT", "Wendle: SIGTERM");
}

DaemonFace WendleService::Face() {
    return gw::iosvc::IoServiceFace(
        {"Wendle", "/tmp/WendleApp", "Wendle", " ", "Wendle", "WendleApp"}, LogText,
        [this] { Prepare(); }, [this](int signal_number) { HandleSignal(signal_number); },
        [this] { return Run(); });
}

void WendleService::Prepare() {
    config_ = WendleConfig();
    ReadConfig(&config_);
    const auto& generic = config_.GenericConfig;
    g_has_log = !generic.i8_LogFileDir.empty() && !generic.i8_LogFileName.empty();
    if (g_has_log) {
        MakeDirectories(generic.i8_LogFileDir);
        SetUpDayFirstLogFile(generic.i8_LogFilePath, "/etc/logrotate.d/WendleLogRotateConfig");
    } else {
        std::printf("Wendle: no LogFileDir or LogFileName in %s: Wendle runs without a log file\n",
                    WhereLooked(kGenericFile).c_str());
    }
}

int WendleService::Run() {
    const std::vector<std::string> topics = gw::iosvc::FirstTopics(
        config_.MqttTopics.i8_SubscribeTopics, config_.MqttTopics.ui16_NumofSubscribeTopics);
    // The publish-topic check looks at the topic every command goes to.
    client_params_.check_topic = config_.MqttTopics.i8_InternalCmdPublishTopic.c_str();
    worker_.Start();
    if (gw::iosvc::Mosquitto_Initialization(&client_, client_params_, topics, OnMessage, this) !=
        0) {
        std::printf("Failure: Mosquitto_Initialization, So returning from Main thread\n");
        return 1;
    }
    std::printf("Sucesss: Mosquitto_Initialization\n");
    for (;;) {
        SleepInMilliSecond(1000, true);
    }
}

}  // namespace gw::wendle
