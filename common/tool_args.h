// The command-line rules every test tool shares, so that each tool reads its
// whole command line the same way before it touches a line, a pin or a file:
// -h / --help prints the usage and exits 0 (whatever else is given, unless an
// unknown option is there too); any other option is refused with the usage
// and status 1; "--" ends the options, so an operand may begin with '-'; a
// number on the command line is wholly a decimal number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/number_parse.h"

namespace gw {

// How a tool tells an option from an operand.
enum class ToolOptionForm {
    // '-' and anything but a digit: "-5" stays an operand, so a negative
    // number is refused by the number's own check with its own message.
    kDashNotDigit,
    // '-' and anything: for tools whose operands never begin with '-'.
    kAnyDash,
};

// A tool's command line, split. "-" alone is an operand.
struct ToolCommandLine {
    bool help = false;                     // -h or --help before "--"
    const char* unknown_option = nullptr;  // the first other option: the line is refused
    std::vector<const char*> operands;     // the rest, in order
};

ToolCommandLine SplitToolCommandLine(int argc, char** argv,
                                     ToolOptionForm form = ToolOptionForm::kDashNotDigit);

// argv[0], or `fallback` when the tool was started without one.
const char* ToolProgram(int argc, char** argv, const char* fallback);

// How a tool shows its usage. `print` writes it to `out`; `help` is true for
// -h / --help (a tool may say more there than after a refusal).
struct ToolUsage {
    const char* program;  // the name refusals begin with
    void (*print)(FILE* out, const char* program, bool help);
    FILE* refusals = stderr;  // where a refusal and its usage go
    FILE* help = stdout;      // where the usage for -h / --help goes
};

// The answer to the options, before the tool looks at its operands: the exit
// status 0 after the usage for -h / --help; 1 after "<program>: unknown option
// <option>" and the usage; nothing when the tool goes on.
std::optional<int> AnswerToolOptions(const ToolCommandLine& line, const ToolUsage& usage);

// A refused command line: "<program>: <reason>" (when there is a reason) and
// the usage on usage.refusals; returns `status` for main().
int RefuseCommandLine(const ToolUsage& usage, const std::string& reason, int status = 1);

// A number operand is read with the whole-number rule, gw::WholeNumber
// (common/number_parse.h).

}  // namespace gw
