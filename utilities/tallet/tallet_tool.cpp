#include "utilities/tallet/tallet_tool.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "io/onewire.h"

namespace gw::tallet {

namespace {

void PrintUsage(FILE* out, const char* program) {
    std::fprintf(out,
                 "Usage: %s <sensor id>\n"
                 "       %s -h | --help\n"
                 "Prints the temperature of the 1-wire sensor <sensor id> (its directory under\n"
                 "%s, below GATEWAY_ROOT when it is set), e.g. 28.XXXXXXXXXXXX.\n",
                 program, program, gw::io::kOneWireDir);
}

}  // namespace

int RunTallet(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "Tallet";
    // The whole command line first: an option is never taken for a sensor id
    // (sensor ids begin with their family code, never with '-').
    const char* id = nullptr;
    int operands = 0;
    bool help = false;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_end && std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (!options_end && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "-h") != 0 && std::strcmp(arg, "--help") != 0) {
                std::fprintf(stderr, "%s: unknown option %s\n", program, arg);
                PrintUsage(stderr, program);
                return 1;
            }
            help = true;
        } else if (++operands == 1) {
            id = arg;
        }
    }
    if (help) {
        PrintUsage(stdout, program);
        return 0;
    }
    if (operands != 1) {
        if (operands == 0) {
            std::printf(
                "Please enter temperature sensor address to be read : e.g 28.XXXXXXXXXXXX\n");
        } else {
            std::fprintf(stderr, "%s: one sensor id only\n", program);
        }
        PrintUsage(stderr, program);
        return 1;
    }
    if (!gw::io::ValidSensorId(id)) {
        // "../x" and the like would read a file outside the 1-wire directory.
        std::fprintf(stderr, "Sensor id '%s' refused: not a sensor directory of %s\n", id,
                     gw::io::kOneWireDir);
        return 255;
    }
    return gw::io::PrintSensorTemperature(id) ? 0 : 255;
}

}  // namespace gw::tallet
