// The command-line rules every test tool shares, so that each tool reads its
// whole command line the same way before it touches a line, a pin or a file:
// -h / --help prints the usage on standard output and exits 0 (whatever else
// is given, unless an unknown option is there too); any other option, and any
// command line a tool refuses, gets the reason and the usage on standard
// error and status 1 (a tool keeps another status only where its own rule
// gives one); "--" ends the options, so an operand may begin with '-'; a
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

// How a tool shows its usage. `print` writes it to `out`: standard output for
// -h / --help (`help` true: a tool may say more there), standard error after
// a refusal.
struct ToolUsage {
    const char* program;  // the name refusals begin with
    void (*print)(FILE* out, const char* program, bool help);
};

// The answer to the options, before the tool looks at its operands: the exit
// status 0 after the usage for -h / --help; 1 after "<program>: unknown option
// <option>" and the usage; nothing when the tool goes on.
std::optional<int> AnswerToolOptions(const ToolCommandLine& line, const ToolUsage& usage);

// A refused command line: "<program>: <reason>" (when there is a reason) and
// the usage on standard error; returns `status` for main().
int RefuseCommandLine(const ToolUsage& usage, const std::string& reason, int status = 1);

// The same for a tool whose refusal has lines of its own: `lines` as they are
// (each ending with a line end), then the usage, on standard error.
int RefuseCommandLineWithLines(const ToolUsage& usage, const std::string& lines, int status = 1);

// A number operand is read with the whole-number rule, gw::WholeNumber
// (common/number_parse.h).

}  // namespace gw
