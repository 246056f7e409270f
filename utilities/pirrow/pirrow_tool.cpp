#include "utilities/pirrow/pirrow_tool.h"

#include <dirent.h>

#include <cstdio>
#include <optional>
#include <string>

#include "common/root_path.h"
#include "common/tool_args.h"
#include "common/unique_handle.h"
#include "io/onewire.h"

namespace gw::pirrow {

namespace {

void PrintUsage(FILE* out, const char* program, bool /*help*/) {
    std::fprintf(out,
                 "Usage: %s\n"
                 "       %s -h | --help\n"
                 "Lists every temperature sensor of the 1-wire file system %s (below\n"
                 "GATEWAY_ROOT when it is set) with its temperature.\n",
                 program, program, gw::io::kOneWireDir);
}

}  // namespace

int RunPirrow(int argc, char** argv) {
    const gw::ToolUsage usage{gw::ToolProgram(argc, argv, "Pirrow"), PrintUsage};
    // It takes no argument: anything but -h / --help is refused before the
    // 1-wire directory is opened, even beside -h (a stray operand may be a
    // sensor id meant for Tallet).
    const gw::ToolCommandLine line =
        gw::SplitToolCommandLine(argc, argv, gw::ToolOptionForm::kAnyDash);
    if (!line.operands.empty()) {
        return gw::RefuseCommandLine(usage, std::string("unexpected argument ") + line.operands[0]);
    }
    if (const std::optional<int> status = gw::AnswerToolOptions(line, usage)) {
        return *status;
    }
    const gw::UniqueDir dir(opendir(RootPath(gw::io::kOneWireDir).c_str()));
    if (!dir) {
        std::printf("Could not open current directory");
        return 255;  // nothing could be listed
    }
    int status = 0;
    while (const struct dirent* entry = readdir(dir.get())) {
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
    return status;
}

}  // namespace gw::pirrow
