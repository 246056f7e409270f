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
    face.signal_failure_lines = {
        {std::string("Failed to handle SIGINT") + texts.failure_line_end,
         app + ": Failed to handle SIGINT"},
        {std::string("Failed to handle SIGTERM") + texts.failure_line_end,
         app + ": Failed to handle SIGTERM"},
    };
    // The forwarders open their log and start the signal thread before the
    // lock.
    face.prepare = std::move(open_log);
    face.signals_before_lock = true;
    face.on_not_daemon = std::move(on_not_daemon);
    face.client_status = 1;
    face.error_status = 1;
    face.signal_form = SigHandlerForm::kLogReceived;
    face.run = std::move(run);
    return face;
}

}  // namespace gw::fwd
