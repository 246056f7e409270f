#include "utilities/tallet/tallet_tool.h"

#include <cstdio>
#include <string>

#include "io/onewire.h"

namespace gw::tallet {

int RunTallet(int argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr) {
        std::printf("Please enter temperature sensor address to be read : e.g 28.XXXXXXXXXXXX\n");
        return 0;
    }
    const std::string id = argv[1];
    if (!gw::io::ValidSensorId(id)) {
        // "../x" and the like would read a file outside the 1-wire directory.
        std::fprintf(stderr, "Sensor id '%s' refused: not a sensor directory of %s\n", id.c_str(),
                     gw::io::kOneWireDir);
        return 255;
    }
    return gw::io::PrintSensorTemperature(id) ? 0 : 255;
}

}  // namespace gw::tallet
