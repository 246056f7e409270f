#include "utilities/tallet/tallet_tool.h"

#include <cstdio>
#include <optional>

#include "common/tool_args.h"
#include "io/onewire.h"

namespace gw::tallet {

namespace {

void PrintUsage(FILE* out, const char* program, bool /*help*/) {
    std::fprintf(out,
                 "Usage: %s <sensor id>\n"
                 "       %s -h | --help\n"
                 "Prints the temperature of the 1-wire sensor <sensor id> (its directory under\n"
                 "%s, below GATEWAY_ROOT when it is set), e.g. 28.XXXXXXXXXXXX.\n",
                 program, program, gw::io::kOneWireDir);
}

}  // namespace

int RunTallet(int argc, char** argv) {
    const gw::ToolUsage usage{gw::ToolProgram(argc, argv, "Tallet"), PrintUsage};
    // The whole command line first: an option is never taken for a sensor id
    // (sensor ids begin with their family code, never with '-').
    const gw::ToolCommandLine line =
        gw::SplitToolCommandLine(argc, argv, gw::ToolOptionForm::kAnyDash);
    if (const std::optional<int> status = gw::AnswerToolOptions(line, usage)) {
        return *status;
    }
    if (line.operands.empty()) {
        return gw::RefuseCommandLineWithLines(
            usage, "Please enter temperature sensor address to be read : e.g 28.XXXXXXXXXXXX\n");
    }
    if (line.operands.size() > 1) {
        return gw::RefuseCommandLine(usage, "one sensor id only");
    }
    const char* id = line.operands[0];
    if (!gw::io::ValidSensorId(id)) {
        // "../x" and the like would read a file outside the 1-wire directory.
        std::fprintf(stderr, "Sensor id '%s' refused: not a sensor directory of %s\n", id,
                     gw::io::kOneWireDir);
        return 255;
    }
    return gw::io::PrintSensorTemperature(id) ? 0 : 255;
}

}  // namespace gw::tallet
