// Ravelle, the command processor: start-up, the commands handled on the MQTT
// network thread, the relay engine on the main thread, the board's system
// actions on threads of their own, and the signal handler on the common
// signal thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "command_processor/command_log.h"
#include "command_processor/publish_link.h"
#include "command_processor/ravelle_config.h"
#include "command_processor/ravelle_messages.h"
#include "command_processor/relay_engine.h"
#include "common/mqtt_client.h"

namespace gw::command {

// The two topics commands are taken from.
constexpr const char* kExternalCommandTopic = "IOCard1/K736/EREQ/Command";
constexpr const char* kInternalCommandTopic = "IOCard1/K736/IREQ/Command";

// The board's programs the system actions start (board paths).
constexpr const char* kPowerRecycleScript = "/root/Pimbro/script/Mossbeck.sh";
constexpr const char* kSimSwitchScript = "/root/Cabrisk/script/Tolvane.sh";
constexpr const char* kRebootProgram = "/sbin/reboot";
// The pause between the command's row and the start of its program.
constexpr int kSystemActionDelaySeconds = 10;

class RavelleService {
  public:
    RavelleService();

    // The whole life of the daemon: main()'s status (0, 1 or -1), or it does
    // not return while it runs.
    int Main(int argc, char** argv);

    // PerformOnMessageAction: one command message.
    void PerformOnMessageAction(const std::string& topic, const std::string& payload);
    // SIGINT and SIGTERM (signal thread): the command in hand is finished and
    // acknowledged (FinishCommandInHand), then the instance socket is closed
    // and the process ends with 0.
    void HandleSignal(int signal_number);

    // on_message_callback (network thread; `obj` is the client record, whose
    // app_data is the service): a retained command is only told, any other
    // message goes to PerformOnMessageAction. Payloads are printed in their
    // visible form.
    static void OnMessage(struct mosquitto* mosq, void* obj,
                          const struct mosquitto_message* message);
    // The command connection's connect callback: the wrapper's, and commands
    // are carried out again on the new connection.
    static void OnConnect(struct mosquitto* mosq, void* obj, int rc);
    static void OnDisconnect(struct mosquitto* mosq, void* obj, int rc);

  private:
    int Mosquitto_Initialization();
    // What a command published was not acknowledged in time: the command
    // connection is dropped before its acknowledgement can leave, so the
    // broker keeps the command and hands it over again on the next
    // connection (network thread).
    void LeaveWithBroker(struct mosquitto* mosq);
    // At a stop (signal thread): the command connection is closed after the
    // acknowledgement of the command in hand, whose answer has then reached
    // the broker; the commands not begun stay with the broker. Waits up to a
    // bound for the connection to close.
    void FinishCommandInHand();
    // Mosquitto_Publish: one publish of `payload` on `topic`, on the
    // publishing connection; 0 or 1.
    int Mosquitto_Publish(const std::string& topic, const std::string& payload);
    // command_response_back: the CommandResponse on the reply topic of
    // `command_topic`.
    void command_response_back(const std::string& result, const std::string& command_topic,
                               int32_t request_id);
    [[noreturn]] void Command_Publish_Handler();

    // The command topic's choice between the External and Internal keys.
    static bool IsExternal(const std::string& command_topic);
    std::string Result(CommandWord word, const char* outcome) const;

    void HandleRelay(const CommandMessage& msg, const std::string& topic,
                     const std::string& record);
    void HandleReadRs485(const CommandMessage& msg, const std::string& topic,
                         const std::string& record);
    void HandleWriteRs485(const CommandMessage& msg, const std::string& topic,
                          const std::string& record);
    void HandleReadIo(const CommandMessage& msg, const std::string& topic,
                      const std::string& record);
    void HandleSystemAction(CommandWord word, const CommandMessage& msg, const std::string& topic,
                            const std::string& record);
    void HandleSetAo(const CommandMessage& msg, const std::string& topic,
                     const std::string& record);
    void HandleReadAll(const CommandMessage& msg, const std::string& topic,
                       const std::string& record);
    void HandleDo(const CommandMessage& msg, const std::string& topic, const std::string& record);
    // An invalid command (a field or the request id not wholly a number, or
    // out of range): answered WORD=INVALID_COMMAND (DO: DO=FAIL) at once,
    // one row with status 0, nothing published or run.
    void Refuse(CommandWord word, const CommandMessage& msg, const std::string& topic,
                const std::string& record);

    CommandConfig config_;
    CommandLog log_;
    RelayEngine engine_;
    MqttClientConfig client_;  // the command connection: commands come in on it
    PublishLink link_;         // everything Ravelle publishes goes out on it
    // Set when the command connection was dropped for a command left with the
    // broker: what is still read on it is left there too (network thread).
    std::atomic<bool> left_with_broker_{false};
    std::atomic<bool> stopping_{false};  // no new command is begun
    std::mutex stop_mutex_;              // guards closed_
    std::condition_variable stop_changed_;
    bool closed_ = false;         // the command connection closed after a stop began
    ApplicationIdRecord app_id_;  // network thread only
};

}  // namespace gw::command
