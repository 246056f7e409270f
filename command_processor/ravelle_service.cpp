#include "command_processor/ravelle_service.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "common/callback_fence.h"
#include "common/config_checks.h"
#include "common/daemon_kit.h"
#include "common/log.h"
#include "common/mqtt_helpers.h"
#include "common/process_handler.h"
#include "common/root_path.h"
#include "common/run_command.h"
#include "common/signal_thread.h"
#include "common/time_utils.h"
#include "common/visible_text.h"

namespace gw::command {

namespace {

constexpr const char* kLockPath = "/tmp/RavelleApp";
constexpr int kConnectAttempts = 4;
constexpr int kConnectPauseSeconds = 5;
constexpr int kSettleSeconds = 5;
constexpr size_t kShownPayloadChars = gw::kShownReceivedChars;
// How long a command's callback waits for the broker to acknowledge what the
// command published. The command connection sends nothing meanwhile (not even
// its keepalive pings, every 60 s): well below that.
constexpr std::chrono::milliseconds kAcknowledgedWithin{10000};
// How long a stop waits for the command in hand to be finished and
// acknowledged (a stop by the test rigs and init systems is followed by a
// kill after a few seconds).
constexpr std::chrono::milliseconds kStopWithin{3000};

int32_t MonotonicWholeSeconds() {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        std::printf("FILE:%s:LINE:%d:FUNCTION:%s: => Error: clock_gettime %s : Error Number:%d\n",
                    __FILE__, __LINE__, __func__, std::strerror(errno), errno);
        return 0;
    }
    return static_cast<int32_t>(ts.tv_sec);
}

// What a system action starts and prints when it cannot.
struct SystemAction {
    std::vector<std::string> argv;
    const char* failure_text;
};

SystemAction SystemActionOf(CommandWord word, uint8_t value) {
    if (word == CommandWord::kSysReboot) {
        return value == 1 ? SystemAction{{kPowerRecycleScript}, "Failure: Fail to reboot Board"}
                          : SystemAction{{kRebootProgram}, "s_Cmd failed"};
    }
    return value == 1 ? SystemAction{{kSimSwitchScript, "1"}, "Failure: Fail to switch the SIM1"}
                      : SystemAction{{kSimSwitchScript, "2"}, "s_Cmd failed"};
}

void ReportMessageFailure(const char* what) {
    std::printf("Failure: message not handled: %s\n", what);
}

}  // namespace

RavelleService::RavelleService()
    : engine_(RelayEngineIo{
          [this](const std::string& topic, const std::string& payload) {
              return Mosquitto_Publish(topic, payload);
          },
          [this](const std::string& record, uint16_t status) { log_.WriteDB(record, status); },
          [this](const std::string& command_topic, const std::string& result) {
              // The RELAY result always carries request id 0.
              command_response_back(result, command_topic, 0);
          },
          MonotonicWholeSeconds}) {}

bool RavelleService::IsExternal(const std::string& command_topic) {
    return command_topic.find("EREQ") != std::string::npos;
}

std::string RavelleService::Result(CommandWord word, const char* outcome) const {
    return std::string(ResultWord(word)) + "=" + outcome;
}

int RavelleService::Mosquitto_Publish(const std::string& topic, const std::string& payload) {
    return link_.Publish(topic, payload);
}

void RavelleService::command_response_back(const std::string& result,
                                           const std::string& command_topic, int32_t request_id) {
    const std::string message =
        records::WriteCommandResponse({request_id, result, NowYearFirst(StampLines::kPrinted)});
    std::string topic;
    if (command_topic.find("EREQ") != std::string::npos) {
        topic = config_.Topics.i8_ExternalPublishTopic;
    } else if (command_topic.find("IREQ") != std::string::npos) {
        topic = config_.Topics.i8_InternalPublishTopic;
    } else {
        return;  // no reply topic for a command from elsewhere
    }
    std::printf("Command Response topic = <%s>, length = <%zu>, message = <%s>\n", topic.c_str(),
                message.size(), message.c_str());
    WriteLogMessage("Command Response cfg->message = <%s> \n", message.c_str());
    Mosquitto_Publish(topic, message);
}

void RavelleService::Refuse(CommandWord word, const CommandMessage& msg, const std::string& topic,
                            const std::string& record) {
    std::printf("======\n: i8_TempCommandString = <%s> invalid \n========\n",
                VisibleText(msg.command).c_str());
    // DO answers every command it does not carry out DO=FAIL.
    command_response_back(Result(word, word == CommandWord::kDo ? "FAIL" : "INVALID_COMMAND"),
                          topic, msg.request_id);
    log_.WriteDB(record, 0);
}

void RavelleService::OnMessage(struct mosquitto* mosq, void* obj,
                               const struct mosquitto_message* message) {
    auto* cfg = static_cast<MqttClientConfig*>(obj);
    if (cfg == nullptr || cfg->app_data == nullptr || message == nullptr) {
        return;
    }
    auto* service = static_cast<RavelleService*>(cfg->app_data);
    if (service->left_with_broker_ || service->stopping_) {
        // The connection is being dropped or closed: this command's
        // acknowledgement never leaves, and the broker hands it over again.
        std::printf("Command left with the broker: mid = <%d>\n", message->mid);
        return;
    }
    // The library has queued this command's acknowledgement and writes it
    // once this callback returns: everything the command publishes must have
    // reached the broker by then.
    const uint64_t mark = service->link_.Mark();
    CallbackFence(ReportMessageFailure, [&] {
        const std::string topic = message->topic != nullptr ? message->topic : "";
        std::printf("on_message_callback:\n");
        // A retained command would be carried out again at every start and
        // every new subscription: never act on one.
        if (message->retain) {
            std::printf("Retained command ignored: topic <%s>\n", VisibleText(topic).c_str());
            return;
        }
        // Every byte the sender sent, a NUL and what follows it included:
        // the payload is printed as it came (in its visible form); the
        // readers take it up to its first NUL.
        const std::string payload = PayloadBytes(message);
        std::printf("mid = <%d>\nqos = <%d>\n", message->mid, message->qos);
        service->PerformOnMessageAction(topic, payload);
    });
    if (!service->link_.WaitAcknowledged(mark, kAcknowledgedWithin)) {
        service->LeaveWithBroker(mosq);
    }
}

void RavelleService::LeaveWithBroker(struct mosquitto* mosq) {
    std::printf(
        "Failure: the broker did not acknowledge what the command published: the "
        "command is left with the broker\n");
    WriteLogLine("Failure: command not acknowledged, left with the broker");
    left_with_broker_ = true;
    // Not a DISCONNECT, which would be queued behind the acknowledgement: the
    // socket is shut, every later write on it fails, and the library drops
    // its queue when it connects again.
    const int sock = mosquitto_socket(mosq);
    if (sock >= 0) {
        shutdown(sock, SHUT_RDWR);
    }
}

void RavelleService::FinishCommandInHand() {
    if (client_.status.load() != STATUS_CONNACK_RECVD || client_.mosq == nullptr) {
        return;  // not connected yet: nothing in hand
    }
    stopping_ = true;
    // The DISCONNECT is queued behind the acknowledgement of the command in
    // hand (which the library queued before the callback began) and is
    // written once that callback has returned; the connection then closes.
    if (mosquitto_disconnect(client_.mosq) != MOSQ_ERR_SUCCESS) {
        return;
    }
    std::unique_lock<std::mutex> lock(stop_mutex_);
    stop_changed_.wait_for(lock, kStopWithin, [&] { return closed_; });
}

void RavelleService::OnDisconnect(struct mosquitto* /*mosq*/, void* obj, int /*rc*/) {
    auto* cfg = static_cast<MqttClientConfig*>(obj);
    if (cfg == nullptr || cfg->app_data == nullptr) {
        return;
    }
    auto* service = static_cast<RavelleService*>(cfg->app_data);
    if (service->stopping_) {
        std::lock_guard<std::mutex> lock(service->stop_mutex_);
        service->closed_ = true;
        service->stop_changed_.notify_all();
    }
}

void RavelleService::OnConnect(struct mosquitto* mosq, void* obj, int rc) {
    auto* cfg = static_cast<MqttClientConfig*>(obj);
    if (cfg != nullptr && cfg->app_data != nullptr && rc == 0) {
        static_cast<RavelleService*>(cfg->app_data)->left_with_broker_ = false;
    }
    on_connect_callback(mosq, obj, rc);
}

void RavelleService::PerformOnMessageAction(const std::string& topic, const std::string& payload) {
    const std::string text = payload.substr(0, payload.find('\0'));
    const std::string record = text.substr(0, kMaxRecordChars);
    // What a sender put in a command is printed and logged in its visible
    // form: its bytes never reach the output raw.
    std::printf("RavelleDBData.i8_Record = <%s>\n", VisibleText(record).c_str());
    std::printf("topic = <%s>\npayload = <%s>\npayloadlen = <%zu>\n", VisibleText(topic).c_str(),
                VisibleText(payload, kShownPayloadChars).c_str(), payload.size());
    WriteLogMessage("payload received = <%s>\n", VisibleText(text, kShownPayloadChars).c_str());

    const CommandMessage msg = SplitCommandMessage(text);
    std::printf("RavelleDataMsg.ui8_StartMark : %s\n", VisibleText(msg.start_mark).c_str());
    std::printf("RavelleDataMsg.ui8_EndMark : %s\n", VisibleText(msg.end_mark).c_str());
    if (topic != kExternalCommandTopic && topic != kInternalCommandTopic) {
        std::printf("======\n: i8_topic = <%s> not found \n========\n", VisibleText(topic).c_str());
        log_.WriteDB(record, 0);
        return;
    }
    const CommandWord word = FindCommandWord(msg.command);
    if (word != CommandWord::kNone && word != CommandWord::kUpgrade && !msg.request_id_read) {
        // A request id that is not wholly a number: the command is not
        // carried out, and its answer carries request id 0.
        std::printf("======\n: request id invalid \n========\n");
        Refuse(word, msg, topic, record);
        return;
    }
    switch (word) {
        case CommandWord::kNone:
            std::printf("======\n: i8_TempCommandString = <%s> not found \n========\n",
                        VisibleText(msg.command).c_str());
            log_.WriteDB(record, 2);
            return;
        case CommandWord::kRelay:
            HandleRelay(msg, topic, record);
            return;
        case CommandWord::kReadRs485:
            HandleReadRs485(msg, topic, record);
            return;
        case CommandWord::kWriteRs485:
            HandleWriteRs485(msg, topic, record);
            return;
        case CommandWord::kReadIo:
            HandleReadIo(msg, topic, record);
            return;
        case CommandWord::kSysReboot:
        case CommandWord::kSimSwitch:
            HandleSystemAction(word, msg, topic, record);
            return;
        case CommandWord::kSetAo:
            HandleSetAo(msg, topic, record);
            return;
        case CommandWord::kReadAll:
            HandleReadAll(msg, topic, record);
            return;
        case CommandWord::kDo:
            HandleDo(msg, topic, record);
            return;
        case CommandWord::kUpgrade:
            return;
    }
}

void RavelleService::HandleRelay(const CommandMessage& msg, const std::string& topic,
                                 const std::string& record) {
    const auto cmd = ParseRelay(CommandFields(msg.command, '-'));
    if (!cmd) {
        Refuse(CommandWord::kRelay, msg, topic, record);
        return;
    }
    const MqttTopics& t = config_.Topics;
    const std::string& control = IsExternal(topic) ? t.i8_ExternalDIOControlPublishTopic
                                                   : t.i8_InternalDIOControlPublishTopic;
    uint64_t ticket = 0;
    if (engine_.SetUp(*cmd, control, msg.request_id, record, topic, &ticket)) {
        // A cycle never completes: this is its only row.
        log_.WriteDB(record, 2);
    }
    // The command is acknowledged to the broker once this callback returns:
    // it returns only after the engine's next pass has switched the relay and
    // answered, so a kill before then leaves the command with the broker,
    // which hands it over again.
    engine_.WaitForPassAfter(ticket);
}

void RavelleService::HandleReadRs485(const CommandMessage& msg, const std::string& topic,
                                     const std::string& record) {
    const auto cmd = ParseReadRs485(CommandFields(msg.command, '-'));
    if (!cmd) {
        Refuse(CommandWord::kReadRs485, msg, topic, record);
        return;
    }
    const MqttTopics& t = config_.Topics;
    const std::string message = PackReadRs485RequestPublishMsg(app_id_, *cmd, msg.request_id);
    WriteLogMessage("cfg->message = <%s>", VisibleText(message).c_str());
    const int rc = Mosquitto_Publish(IsExternal(topic) ? t.i8_ExternalRS485RequestPublishTopic
                                                       : t.i8_InternalRS485RequestPublishTopic,
                                     message);
    const char* outcome = rc != 0 ? "FAIL" : (cmd->complete ? "SUCCESS" : "INVALID_COMMAND");
    command_response_back(Result(CommandWord::kReadRs485, outcome), topic, msg.request_id);
    log_.WriteDB(record, 0);
}

void RavelleService::HandleWriteRs485(const CommandMessage& msg, const std::string& topic,
                                      const std::string& record) {
    const auto cmd = ParseWriteRs485(CommandFields(msg.command, '-'));
    if (!cmd) {
        Refuse(CommandWord::kWriteRs485, msg, topic, record);
        return;
    }
    const MqttTopics& t = config_.Topics;
    const std::string message = PackWriteRs485RequestPublishMsg(*cmd, msg.request_id);
    WriteLogMessage("cfg->message = <%s>", VisibleText(message).c_str());
    const int rc = Mosquitto_Publish(IsExternal(topic) ? t.i8_ExternalRS485RequestPublishTopic
                                                       : t.i8_InternalRS485RequestPublishTopic,
                                     message);
    command_response_back(Result(CommandWord::kWriteRs485, rc != 0 ? "FAIL" : "SUCCESS"), topic,
                          msg.request_id);
    log_.WriteDB(record, 0);
}

void RavelleService::HandleReadIo(const CommandMessage& msg, const std::string& topic,
                                  const std::string& record) {
    const auto cmd = ParseReadIo(CommandFields(msg.command, '-'));
    if (!cmd) {
        Refuse(CommandWord::kReadIo, msg, topic, record);
        return;
    }
    std::printf("parsed ui8_IOType = <%d>\n", cmd->type);
    const MqttTopics& t = config_.Topics;
    const bool external = IsExternal(topic);
    const bool digital = cmd->type <= 2;
    const uint8_t kind = static_cast<uint8_t>(digital ? cmd->type - 1 : cmd->type - 3);
    const std::string& out = digital ? (external ? t.i8_ExternalDIORequestPublishTopic
                                                 : t.i8_InternalDIORequestPublishTopic)
                                     : (external ? t.i8_ExternalAIORequestPublishTopic
                                                 : t.i8_InternalAIORequestPublishTopic);
    const int rc =
        Mosquitto_Publish(out, PackIORequestPublishMsg(kind, cmd->number, msg.request_id));
    command_response_back(Result(CommandWord::kReadIo, rc != 0 ? "FAIL" : "SUCCESS"), topic,
                          msg.request_id);
    log_.WriteDB(record, 0);
}

void RavelleService::HandleSystemAction(CommandWord word, const CommandMessage& msg,
                                        const std::string& topic, const std::string& record) {
    const auto value = ParseSystemValue(CommandFields(msg.command, '='));
    if (!value) {
        Refuse(word, msg, topic, record);
        return;
    }
    log_.WriteDB(record, 0);
    const SystemAction action = SystemActionOf(word, *value);
    if (access(RootPath(action.argv[0]).c_str(), X_OK) != 0) {
        // Nothing to start: say so now rather than after the pause.
        std::printf("%s\n", action.failure_text);
        command_response_back(Result(word, "FAIL"), topic, msg.request_id);
        return;
    }
    const std::string result_ok = Result(word, "SUCCESS");
    const std::string result_fail = Result(word, "FAIL");
    const int32_t request_id = msg.request_id;
    // The pause runs on a thread of its own: the network thread goes on
    // serving the broker (and other commands) meanwhile.
    std::thread([this, action, topic, request_id, result_ok, result_fail] {
        SleepInSecond(kSystemActionDelaySeconds);
        if (RunCommandDetached(action.argv) != 0) {
            std::printf("%s\n", action.failure_text);
            command_response_back(result_fail, topic, request_id);
            return;
        }
        command_response_back(result_ok, topic, request_id);
    }).detach();
}

void RavelleService::HandleSetAo(const CommandMessage& msg, const std::string& topic,
                                 const std::string& record) {
    const auto cmd = ParseSetAo(CommandFields(msg.command, '-'));
    if (!cmd) {
        Refuse(CommandWord::kSetAo, msg, topic, record);
        return;
    }
    std::printf("parsed f32_IOValue = <%.2f>\n", static_cast<double>(cmd->value));
    const MqttTopics& t = config_.Topics;
    const std::string& out = IsExternal(topic) ? t.i8_ExternalAIOControlPublishTopic
                                               : t.i8_InternalAIOControlPublishTopic;
    int rc = 1;
    if (out.empty()) {
        std::printf("No analog control topic for this command topic: nothing published\n");
    } else {
        records::ControlData control;
        control.io_type = 4;  // an analog output
        control.number = cmd->number;
        control.analog_value = cmd->value;
        control.request_id = engine_.Entry1RequestId();
        rc = Mosquitto_Publish(out, PackControlDataPublishMsg(control));
    }
    command_response_back(Result(CommandWord::kSetAo, rc != 0 ? "FAIL" : "SUCCESS"), topic,
                          msg.request_id);
    log_.WriteDB(record, 0);
}

void RavelleService::HandleReadAll(const CommandMessage& msg, const std::string& topic,
                                   const std::string& record) {
    const int rc = Mosquitto_Publish(config_.Topics.i8_ExternalALLRequestPublishTopic,
                                     PackReadAllRequest(msg.request_id));
    command_response_back(Result(CommandWord::kReadAll, rc != 0 ? "FAIL" : "SUCCESS"), topic,
                          msg.request_id);
    log_.WriteDB(record, 0);
}

void RavelleService::HandleDo(const CommandMessage& msg, const std::string& topic,
                              const std::string& record) {
    const auto cmd = ParseDo(CommandFields(msg.command, '-'));
    int rc = 1;
    if (cmd) {
        const MqttTopics& t = config_.Topics;
        records::ControlData control;
        control.io_type = records::kControlDigitalOutput;
        control.number = cmd->number;
        control.digital_value = cmd->value;
        control.request_id = engine_.Entry1RequestId();
        rc = Mosquitto_Publish(IsExternal(topic) ? t.i8_ExternalDIORequestPublishTopic
                                                 : t.i8_InternalDIORequestPublishTopic,
                               PackControlDataPublishMsg(control));
    }
    command_response_back(Result(CommandWord::kDo, rc != 0 ? "FAIL" : "SUCCESS"), topic,
                          msg.request_id);
    log_.WriteDB(record, 0);
}

int RavelleService::Mosquitto_Initialization() {
    mosquitto_client_config_init(&client_, kClientDefaultsMeterPoller);
    client_.qos = 1;  // subscriptions and publishes
    client_.pub_qos = -1;
    // A persistent session under an id that is the same in every run: the
    // commands published while Ravelle is stopped or restarting wait at the
    // broker and are handed over when it is back. Subscriptions are at QoS 1
    // and every command is carried out and its answer acknowledged by the
    // broker (on the publishing connection) before its callback returns and
    // its own acknowledgement can leave: a kill never loses one, and what the
    // broker had in flight at the kill comes again (carried out, answered and
    // logged again: the log is at-least-once, see the README).
    // A reboot or SIM switch is the exception by design: acknowledged once
    // its row is written, it is never handed over again, so a board that
    // reboots is not rebooted once more at the next start (and one whose
    // process ends in the pause is never run). The instance lock keeps a second copy from taking
    // the same id.
    client_.id = client_id_stable("Ravelle");
    client_.clean_session = false;
    // Nothing is published on this connection (see PublishLink).
    client_.max_inflight = 65535;
    // Ravelle_sub_client_config_load.
    client_.debug = false;
    client_.topics.clear();
    for (const std::string& topic : config_.Topics.i8_SubscribeTopics) {
        client_.topics.push_back(topic);
    }
    client_.topic_count = static_cast<int>(client_.topics.size());

    client_.on_message = OnMessage;
    client_.app_data = this;
    MqttBringUp steps;
    steps.id_base = "Ravelle";
    // One "Subscribed" line per acknowledged subscription: the id no longer
    // tells one run from the next in the broker's log.
    steps.after_init = [](MqttClientConfig* cfg) {
        mosquitto_subscribe_callback_set(cfg->mosq, on_subscribe_callback);
        mosquitto_connect_callback_set(cfg->mosq, OnConnect);
        mosquitto_disconnect_callback_set(cfg->mosq, OnDisconnect);
    };
    steps.retry.attempts = kConnectAttempts;
    steps.retry.pause = [] { SleepInSecond(kConnectPauseSeconds); };
    // The publishing connection is up before the command connection: the
    // broker hands over the commands that waited as soon as that connects.
    steps.prepare = [this, retry = steps.retry](MqttClientConfig* cfg) {
        return link_.BringUp(*cfg, "RavelleOut", retry, kAcknowledgedWithin) == 0 ? 0 : 1;
    };
    steps.settle_seconds = kSettleSeconds;
    return mosquitto_client_bring_up(&client_, steps) == 0 ? 0 : 1;
}

void RavelleService::Command_Publish_Handler() {
    const std::chrono::milliseconds pause(LoopPause(
        "Ravelle", "MainLoopSleepInMilliSec", kGenericConfigFile,
        static_cast<int32_t>(std::min<uint32_t>(config_.ui32_MainLoopSleepInMilliSec, INT32_MAX)),
        kLoopPauseFloorMs, "ms"));
    for (;;) {
        // A RELAY command ends the pause: its callback waits for this pass.
        engine_.Pause(pause);
        engine_.Pass();
    }
}

void RavelleService::HandleSignal(int signal_number) {
    if (signal_number != SIGINT && signal_number != SIGTERM) {
        return;
    }
    FinishCommandInHand();
    CloseUnixDomainSocket();
    ExitProcess(0);
}

int RavelleService::Main(int argc, char** argv) {
    DaemonFace face;
    face.name = "Ravelle";
    face.lock_path = kLockPath;
    face.instance_texts = [](const std::string& program) {
        InstanceTexts texts = ProgramInstanceTexts(program, "Ravelle");
        texts.error_line = "Error in handling Daemon <" + program + "> ";
        texts.error_log = texts.error_line;
        return texts;
    };
    face.log = WriteLogLine;
    face.prepare = [this] {
        ReadConfig(config_);
        log_.Configure(config_.DataBase);
        if (!config_.Generic.i8_LogFileDir.empty()) {
            MakeDirectories(config_.Generic.i8_LogFileDir);
        }
        InitLogFile(config_.Generic.i8_LogFilePath.c_str());
    };
    face.client_status = 0;
    face.error_status = 1;
    face.on_signal = [this](int signal_number) { HandleSignal(signal_number); };
    face.signal_failure_lines = {
        {"Failed to handle SIGINT\n", "Ravelle: Failed to handle SIGINT"},
        {"Failed to handle SIGTERM\n", "Ravelle: Failed to handle SIGTERM"}};
    face.run = [this] {
        // A write on the command connection after it was shut (a command left
        // with the broker) fails instead of ending the process.
        signal(SIGPIPE, SIG_IGN);
        // The ring's position is known before the first command can arrive:
        // the broker hands over what waited for this session as soon as it
        // connects.
        log_.ReadLastRecordID();
        if (Mosquitto_Initialization() != 0) {
            std::printf("Failure: Mosquitto_Initialization, So returning from Main thread\n");
            WriteLogLine("Failure: Mosquitto_Initialization, So returning from Main thread");
            return -1;
        }
        std::printf("Sucesss: Mosquitto_Initialization\n");
        WriteLogLine("Sucesss: Mosquitto_Initialization");
        std::printf("Before Handler RavelleDBData.ui16_RecordNumber : %d\n", log_.RecordNumber());
        Command_Publish_Handler();
        return 0;  // the handler's loop never ends
    };
    return RunDaemonFace(face, argc, argv);
}

}  // namespace gw::command
