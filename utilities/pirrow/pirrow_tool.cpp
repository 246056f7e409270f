#include "utilities/pirrow/pirrow_tool.h"

#include <dirent.h>

#include <cstdio>
#include <string>

#include "common/root_path.h"
#include "io/onewire.h"

namespace gw::pirrow {

int RunPirrow(int /*argc*/, char** /*argv*/) {
    DIR* dir = opendir(RootPath(gw::io::kOneWireDir).c_str());
    if (dir == nullptr) {
        std::printf("Could not open current directory");
        return 0;
    }
    int status = 0;
    while (const struct dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] != '2') {
            continue;
        }
        std::printf("%s\n", name.c_str());
        if (!gw::io::PrintSensorTemperature(name)) {
            status = 255;
            break;
        }
    }
    closedir(dir);
    return status;
}

}  // namespace gw::pirrow
