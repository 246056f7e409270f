// Tallet: prints the temperature of the one 1-wire sensor named on the
// command line (its directory under /velm/1wire/). Exit status 0 after the
// reading or -h / --help, 1 for a refused command line (no sensor id, more
// than one, an unknown option: with the usage), 255 when the sensor's file
// cannot be opened or read, or when the id would name a file outside
// /velm/1wire/.
#pragma once

namespace gw::tallet {

int RunTallet(int argc, char** argv);

}  // namespace gw::tallet
