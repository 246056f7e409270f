/*
 * Fills in the DaemonFace that describes a forwarder's start-up and provides the exit path for a
 * forwarder without configuration. ForwarderFace runs nothing itself: it stores texts, flags and
 * callbacks for the daemon code to use later.
 */
#include "forwarding/forwarder_face.h"

#include <cstdio>
#include <string>
#include <utility>

#include "common/root_path.h"

namespace gw::fwd {

DaemonFace ForwarderFace(const ForwarderTexts& texts, LogLineWriter log,
                         std::function<void()> open_log, std::function<int()> run,
                         std::function<void()> on_not_daemon) {
    DaemonFace face;
    face.name = texts.signal_name;
    face.lock_path = texts.lock_path;
    face.program = texts.program;
    const std::string app = texts.app_name;
    // Captures its own copy of the name, so the callback does not depend on `texts` outliving this
    // call.
    face.instance_texts = [app](const std::string& /*program*/) { return PlainInstanceTexts(app); };
    face.log = log;
    // Each pair holds the printed line, with the forwarder's own line end, and the logged line,
    // which carries the application name instead.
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

int RefuseStartWithoutConfiguration(const char* app_name, const char* config_dir) {
    const std::string line = std::string(app_name) +
                             ": none of its configuration files could be read (looked in " +
                             WhereLooked(config_dir) + "); not starting";
    // Written to both streams, so the reason shows even when only one is kept.
    std::printf("%s\n", line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

}  // namespace gw::fwd
