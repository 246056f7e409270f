// Swandel, the alarm trigger: start-up and the poll loop on the main thread.
#pragma once

namespace gw::alarm {

// The whole life of the daemon: returns main()'s status (0 another instance
// runs, -1 start-up failed), or does not return while it runs.
int RunSwandel(int argc, char** argv);

}  // namespace gw::alarm
