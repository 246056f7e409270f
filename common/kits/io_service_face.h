// The start-up face and frame the I/O services share (digital I/O, analog
// input, temperature, rule engine): the program name from the first argument
// (else the command itself), the instance lines with the program between <
// and >, the service's own signal handler with its two "Failed to handle"
// lines, and the service's log writer for the lock's and the signal thread's
// lines. Each service gives its texts, its preparation before the lock and
// its run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/daemon_kit.h"
#include "common/kits/io_service_mqtt.h"
#include "common/log.h"
#include "common/message_worker.h"
#include "common/mqtt_client.h"

namespace gw::iosvc {

struct IoServiceFaceTexts {
    // The daemon's name: the signal thread's, the program name when the
    // command line has none, and the name in a dropped message's line.
    const char* name = "";
    const char* lock_path = "";
    // The name in the logged instance lines ("<instance_name> Started As Daemon").
    const char* instance_name = "";
    // What follows each printed instance line.
    const char* line_end = "";
    // The name before the logged "<signal_log_name>: Failed to handle SIGINT"
    // (and SIGTERM).
    const char* signal_log_name = "";
    // The module of the start-up's trace lines
    // ("FILE:<module>:LINE:<n>:FUNCTION:Main:START" before the preparation,
    // ":END" when start-up ends); nullptr: none.
    const char* trace_module = nullptr;
};

// The face of one I/O service: `prepare` before the lock, `on_signal` as the
// signal thread's handler, `run` after it; `log` writes the lock's and the
// signal thread's lines. Another instance running ends start-up with 0, a
// lock that cannot be handled with 1.
DaemonFace IoServiceFace(const IoServiceFaceTexts& texts, LogLineWriter log,
                         std::function<void()> prepare, std::function<void(int)> on_signal,
                         std::function<int()> run);

// How an I/O service ends on a signal: for SIGINT and SIGTERM `sigint_line`
// or `sigterm_line` is logged through `log`, the instance socket closed,
// `before_exit` run (when set) and the process ended with 0; any other
// signal returns.
void EndOnSignal(int signal_number, LogLineWriter log, const char* sigint_line,
                 const char* sigterm_line, const std::function<void()>& before_exit = nullptr);

// Where a class service handles its messages.
enum class MessageThread {
    kNetwork,  // on libmosquitto's network thread, in the callback
    kWorker,   // on the service's worker, in arrival order
};

// The frame of a class service: its face over Prepare and Run, its MQTT
// client, the handler of the client's messages and the service's worker.
// What drives outputs or waits (GPIO and file writes, slow sensor reads)
// runs on the worker, never holding the MQTT network thread.
class IoService {
  public:
    virtual ~IoService() = default;
    IoService(const IoService&) = delete;
    IoService& operator=(const IoService&) = delete;

    // The daemon's start-up face; its run returns main()'s status (1 when
    // start-up could not go on), or does not return while the daemon runs.
    DaemonFace Face();

    // One received message (on the thread the service chose).
    virtual void PerformOnMessageAction(const std::string& topic, const std::string& payload) = 0;
    // SIGINT and SIGTERM (signal thread).
    virtual void HandleSignal(int signal_number) = 0;

  protected:
    IoService(const IoServiceFaceTexts& texts, LogLineWriter log, MessageThread thread);

    // Before the instance lock: configuration, log directory and log file.
    virtual void Prepare() = 0;
    // After the lock and the signal thread: the service's status.
    virtual int Run() = 0;
    // The service's own changes to the shared face; none by default.
    virtual void AdjustFace(DaemonFace* /*face*/) {}

    // Queues a message for the worker, which hands the messages to
    // HandleOnWorker one after the other, in the order they were queued.
    void PassToWorker(const std::string& topic, const std::string& payload);
    // What the worker does with a message: PerformOnMessageAction unless
    // the service says otherwise.
    virtual void HandleOnWorker(const std::string& topic, const std::string& payload) {
        PerformOnMessageAction(topic, payload);
    }

    // Starts the worker (before any message can arrive) and brings the
    // client up (Mosquitto_Initialization) subscribed to `topics`, its
    // messages going to PerformOnMessageAction. 0, or -1 with start_failed_
    // set.
    int BringUpClient(const std::vector<std::string>& topics);

    MqttClientConfig client_;
    IoClientParams client_params_;
    // Start-up could not go on (no broker, a refused topic, no GPIO): the
    // daemon ends with a failure status, never 0.
    bool start_failed_ = false;

  private:
    const IoServiceFaceTexts texts_;
    const LogLineWriter log_;
    // The client's app_data.
    IoMessageHandler message_handler_;
    // The worker's handler: HandleOnWorker.
    IoMessageHandler worker_handler_;
    MessageWorker worker_;
};

// The first `count` of a service's configured subscribe topics.
template <typename Topics>
std::vector<std::string> FirstTopics(const Topics& topics, int count) {
    std::vector<std::string> first;
    for (int k = 0; k < count && static_cast<size_t>(k) < topics.size(); ++k) {
        first.push_back(topics[static_cast<size_t>(k)]);
    }
    return first;
}

}  // namespace gw::iosvc
