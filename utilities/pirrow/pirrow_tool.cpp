#include "utilities/pirrow/pirrow_tool.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/root_path.h"
#include "io/onewire.h"

namespace gw::pirrow {

namespace {

void PrintUsage(FILE* out, const char* program) {
    std::fprintf(out,
                 "Usage: %s\n"
                 "       %s -h | --help\n"
                 "Lists every temperature sensor of the 1-wire file system %s (below\n"
                 "GATEWAY_ROOT when it is set) with its temperature.\n",
                 program, program, gw::io::kOneWireDir);
}

}  // namespace

int RunPirrow(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "Pirrow";
    // It takes no argument: anything but -h / --help is refused before the
    // 1-wire directory is opened.
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            help = true;
        } else if (std::strcmp(argv[i], "--") != 0) {
            std::fprintf(stderr, "%s: unexpected argument %s\n", program, argv[i]);
            PrintUsage(stderr, program);
            return 1;
        }
    }
    if (help) {
        PrintUsage(stdout, program);
        return 0;
    }
    DIR* dir = opendir(RootPath(gw::io::kOneWireDir).c_str());
    if (dir == nullptr) {
        std::printf("Could not open current directory");
        return 255;  // nothing could be listed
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
