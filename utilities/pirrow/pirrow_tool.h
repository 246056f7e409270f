// Pirrow: lists every temperature sensor of the 1-wire file system (the
// directories of /velm/1wire/ whose names begin with '2', the family codes
// of the temperature sensors), printing per sensor its name, its path and
// its temperature. It takes no argument but -h / --help. Exit status 0 after
// the listing (none when no sensor is there) or the usage, 1 for any other
// argument, 255 when the 1-wire directory or a sensor's file cannot be opened
// or read (the later sensors are not read).
#pragma once

namespace gw::pirrow {

int RunPirrow(int argc, char** argv);

}  // namespace gw::pirrow
