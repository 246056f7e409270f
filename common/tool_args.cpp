/*
 * Splits a tool's arguments into a help flag, the first unknown option and the operands, then
 * turns that split into an exit status or leave to go on. A tool splits first, hands the result to
 * AnswerToolOptions, and reads its operands only when that returns nullopt. Both refusal functions
 * end in the same place, which writes the reason before the usage.
 */
#include "common/tool_args.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "common/number_parse.h"

namespace gw {

namespace {

// An empty string fails the first test, so text[1] is read only after a '-'. The cast keeps
// std::isdigit defined for bytes above 0x7F.
bool IsOption(const char* text, ToolOptionForm form) {
    if (text[0] != '-' || text[1] == '\0') {
        return false;
    }
    return form == ToolOptionForm::kAnyDash || !std::isdigit(static_cast<unsigned char>(text[1]));
}

bool IsHelp(const char* text) {
    return std::strcmp(text, "-h") == 0 || std::strcmp(text, "--help") == 0;
}

}  // namespace

ToolCommandLine SplitToolCommandLine(int argc, char** argv, ToolOptionForm form) {
    ToolCommandLine line;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_end && std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (!options_end && IsOption(arg, form)) {
            if (IsHelp(arg)) {
                line.help = true;
            } else if (line.unknown_option == nullptr) {
                // Points into argv rather than at a copy, so argv must outlive the returned line.
                line.unknown_option = arg;
            }
        } else {
            line.operands.push_back(arg);
        }
    }
    return line;
}

const char* ToolProgram(int argc, char** argv, const char* fallback) {
    return argc > 0 && argv[0] != nullptr ? argv[0] : fallback;
}

std::optional<int> AnswerToolOptions(const ToolCommandLine& line, const ToolUsage& usage) {
    // An unknown option outweighs -h: the line as a whole is wrong.
    if (line.unknown_option != nullptr) {
        return RefuseCommandLine(usage, std::string("unknown option ") + line.unknown_option);
    }
    if (line.help) {
        usage.print(stdout, usage.program, true);
        return 0;
    }
    return std::nullopt;
}

int RefuseCommandLine(const ToolUsage& usage, const std::string& reason, int status) {
    // An empty reason stays empty, without the program name, so the usage is then printed alone.
    return RefuseCommandLineWithLines(
        usage, reason.empty() ? reason : std::string(usage.program) + ": " + reason + "\n", status);
}

int RefuseCommandLineWithLines(const ToolUsage& usage, const std::string& lines, int status) {
    std::fputs(lines.c_str(), stderr);
    usage.print(stderr, usage.program, false);
    return status;
}

}  // namespace gw
