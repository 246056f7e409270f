#include "forwarding/forwarder_face.h"

#include <string>
#include <utility>

namespace gw::fwd {

DaemonFace ForwarderFace(const ForwarderTexts& texts, LogLineWriter log,
                         std::function<void()> open_log, std::function<int()> run,
                         std::function<void()> on_not_daemon) {
    DaemonFace face;
    face.name = texts.signal_name;
    face.lock_path = texts.lock_path;
    face.program = texts.program;
    const std::string app = texts.app_name;
    face.instance_texts = [app](const std::string& /*program*/) { return PlainInstanceTexts(app); };
    face.log = log;
    const std::string sigint_line = std::string("Failed to handle SIGINT") + texts.failure_line_end;
    const std::string sigterm_line =
        std::string("Failed to handle SIGTERM") + texts.failure_line_end;
    const std::string sigint_log = app + ": Failed to handle SIGINT";
    const std::string sigterm_log = app + ": Failed to handle SIGTERM";
    const char* name = texts.signal_name;
    face.prepare = [=] {
        if (open_log)
            open_log();
        // The signal thread comes up here, before the lock: the face's own
        // signal step after the lock then finds it running and only sets the
        // same handler again, so no failure is reported twice.
        StartDaemonSignals(name, SigHandlerForm::kLogReceived, log,
                           {{sigint_line.c_str(), sigint_log.c_str()},
                            {sigterm_line.c_str(), sigterm_log.c_str()}});
    };
    face.on_not_daemon = std::move(on_not_daemon);
    face.client_status = 1;
    face.error_status = 1;
    face.signal_form = SigHandlerForm::kLogReceived;
    face.run = std::move(run);
    return face;
}

}  // namespace gw::fwd
