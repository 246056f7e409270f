/*
 * Builds the start-up face of an I/O service and ties together its client, message handlers and
 * worker. IoServiceFace fills a DaemonFace from texts and callbacks, adding trace lines when a
 * module is named. IoService supplies callbacks that lead to its virtual methods, and
 * BringUpClient starts the worker before connecting the client, because messages may arrive as
 * soon as it is connected. EndOnSignal is the shared way out on SIGINT and SIGTERM.
 */
#include "common/kits/io_service_face.h"

#include <csignal>
#include <string>
#include <utility>

#include "common/process_handler.h"
#include "common/signal_thread.h"
#include "common/trace.h"

namespace gw::iosvc {

DaemonFace IoServiceFace(const IoServiceFaceTexts& texts, LogLineWriter log,
                         std::function<void()> prepare, std::function<void(int)> on_signal,
                         std::function<int()> run) {
    DaemonFace face;
    face.name = texts.name;
    face.lock_path = texts.lock_path;
    face.program = ProgramName::kArgv1ElseArgv0;
    // Copied into strings that the lambda owns, so it does not depend on `texts` later.
    const std::string instance_name = texts.instance_name;
    const std::string line_end = texts.line_end;
    face.instance_texts = [instance_name, line_end](const std::string& program) {
        return ProgramInstanceTexts(program, instance_name, line_end);
    };
    face.log = log;
    face.client_status = 0;
    face.error_status = 1;
    face.on_signal = std::move(on_signal);
    const std::string prefix = std::string(texts.signal_log_name) + ": ";
    face.signal_failure_lines = {
        {"Failed to handle SIGINT\n", prefix + "Failed to handle SIGINT"},
        {"Failed to handle SIGTERM\n", prefix + "Failed to handle SIGTERM"}};
    const char* module = texts.trace_module;
    // Without a module the callbacks go in unwrapped and on_not_daemon is left as the face has it.
    if (module == nullptr) {
        face.prepare = std::move(prepare);
        face.run = std::move(run);
        return face;
    }
    // Only the pointer is captured, so the module name must live as long as the face; a string
    // literal does.
    face.prepare = [module, prepare = std::move(prepare)] {
        TraceLine(module, __LINE__, "Main", "START");
        if (prepare) {
            prepare();
        }
    };
    face.on_not_daemon = [module] { TraceLine(module, __LINE__, "Main", "END"); };
    face.run = [module, run = std::move(run)] {
        // An empty run counts as success with status 0. The END line is written only if run
        // returns.
        const int status = run ? run() : 0;
        TraceLine(module, __LINE__, "Main", "END");
        return status;
    };
    return face;
}

void EndOnSignal(int signal_number, LogLineWriter log, const char* sigint_line,
                 const char* sigterm_line, const std::function<void()>& before_exit) {
    if (signal_number != SIGINT && signal_number != SIGTERM) {
        return;
    }
    if (log != nullptr) {
        log(signal_number == SIGINT ? sigint_line : sigterm_line);
    }
    // The signal is logged and the socket closed before before_exit runs, so a slow or failing
    // before_exit cannot prevent either.
    CloseUnixDomainSocket();
    if (before_exit) {
        before_exit();
    }
    ExitProcess(0);
}

// The handlers capture `this` and the addresses of members, which is why the class must not be
// copied. message_handler_ takes the address of worker_ before that is constructed, which is fine
// as long as it is only stored here. A null worker makes the message callback perform the action
// itself.
IoService::IoService(const IoServiceFaceTexts& texts, LogLineWriter log, MessageThread thread)
    : texts_(texts),
      log_(log),
      message_handler_{[this](const std::string& topic, const std::string& payload) {
                           PerformOnMessageAction(topic, payload);
                       },
                       nullptr, thread == MessageThread::kWorker ? &worker_ : nullptr},
      worker_handler_{[this](const std::string& topic, const std::string& payload) {
          HandleOnWorker(topic, payload);
      }},
      worker_(kIoQueueMax, PerformOnWorker(&worker_handler_), ReportDroppedMessage(texts.name)) {}

void IoService::PassToWorker(const std::string& topic, const std::string& payload) {
    worker_.Push({topic, payload});
}

DaemonFace IoService::Face() {
    // These lambdas hold `this`, so the service must outlive the face it returns.
    DaemonFace face = IoServiceFace(
        texts_, log_, [this] { Prepare(); },
        [this](int signal_number) { HandleSignal(signal_number); }, [this] { return Run(); });
    // Runs last so that a service's changes win over the shared settings.
    AdjustFace(&face);
    return face;
}

int IoService::BringUpClient(const std::vector<std::string>& topics) {
    worker_.Start();
    if (Mosquitto_Initialization(&client_, client_params_, topics, &message_handler_) != 0) {
        start_failed_ = true;
        return -1;
    }
    return 0;
}

}  // namespace gw::iosvc
