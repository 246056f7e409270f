/*
 * Checks how a tool's arguments are split into a help flag, the first unknown option and the
 * operands, and how the tool answers them. Argv builds a main-style argument array for
 * SplitToolCommandLine, and the second test passes the split on to AnswerToolOptions. There the
 * exit status and both output streams are compared, since help belongs on standard output and a
 * refusal on standard error. The direct refusal calls are checked last, under one capture.
 */
#include "common/tool_args.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using gw::ToolCommandLine;
using gw::ToolOptionForm;

// argv for a tool named "tool" with `args` after it.
struct Argv {
    // The pointers lead into the strings of `texts`, so they are taken only after the last insert:
    // growing the vector later would move the strings and leave the pointers dangling. A copied
    // Argv would still point into the original's strings.
    explicit Argv(std::vector<std::string> args) : texts(std::move(args)) {
        texts.insert(texts.begin(), "tool");
        for (std::string& t : texts)
            pointers.push_back(t.data());
        // argv[argc] is null, as for main; argc() counts `texts` and so leaves it out.
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(texts.size()); }
    char** argv() { return pointers.data(); }

    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

std::string Join(const std::vector<const char*>& operands) {
    std::string out;
    for (const char* o : operands)
        out += std::string(out.empty() ? "" : "|") + o;
    return out;
}

TEST(ToolArgs, SplitsOptionsFromOperands) {
    // With kDashNotDigit "-5" is an operand, so negative numbers pass; with kAnyDash it is an
    // unknown option. A lone "-" is an operand in both forms. The first "--" ends the options and
    // is dropped, while a later one is an operand. Of several unknown options the first is kept.
    const struct {
        std::vector<std::string> args;
        ToolOptionForm form;
        bool help;
        const char* unknown;  // nullptr: none
        const char* operands;
    } cases[] = {
        {{}, ToolOptionForm::kDashNotDigit, false, nullptr, ""},
        {{"5"}, ToolOptionForm::kDashNotDigit, false, nullptr, "5"},
        {{"-h"}, ToolOptionForm::kDashNotDigit, true, nullptr, ""},
        {{"5", "--help", "6"}, ToolOptionForm::kDashNotDigit, true, nullptr, "5|6"},
        {{"--help", "-x", "-y"}, ToolOptionForm::kDashNotDigit, true, "-x", ""},
        {{"-help"}, ToolOptionForm::kDashNotDigit, false, "-help", ""},
        {{"-5", "-"}, ToolOptionForm::kDashNotDigit, false, nullptr, "-5|-"},
        {{"-5"}, ToolOptionForm::kAnyDash, false, "-5", ""},
        {{"-"}, ToolOptionForm::kAnyDash, false, nullptr, "-"},
        {{"--", "--help", "-x", "--"}, ToolOptionForm::kAnyDash, false, nullptr, "--help|-x|--"},
        {{"a", "--", "b", "-h"}, ToolOptionForm::kDashNotDigit, false, nullptr, "a|b|-h"},
        {{"-h", "--"}, ToolOptionForm::kDashNotDigit, true, nullptr, ""},
    };
    for (const auto& c : cases) {
        // A local, so that the argument strings outlive the bare pointers in `split`.
        Argv line(c.args);
        std::string name;
        for (const std::string& a : c.args)
            name += " '" + a + "'";
        SCOPED_TRACE(name + (c.form == ToolOptionForm::kAnyDash ? " (any dash)" : ""));
        const ToolCommandLine split = gw::SplitToolCommandLine(line.argc(), line.argv(), c.form);
        EXPECT_EQ(split.help, c.help);
        // Null becomes "(none)" on both sides, so that texts are compared and no string is built
        // from a null pointer.
        EXPECT_EQ(split.unknown_option == nullptr ? std::string("(none)") : split.unknown_option,
                  c.unknown == nullptr ? std::string("(none)") : c.unknown);
        EXPECT_EQ(Join(split.operands), c.operands);
    }
    // An argument count of 0 leaves no program name to use, so the fallback is returned.
    char* no_args[] = {nullptr};
    EXPECT_STREQ(gw::ToolProgram(0, no_args, "Fallback"), "Fallback");
    Argv named({});
    EXPECT_STREQ(gw::ToolProgram(named.argc(), named.argv(), "Fallback"), "tool");
}

// The two forms differ in their text, so the output shows which one was asked for.
void TestUsage(FILE* out, const char* program, bool help) {
    std::fprintf(out, "Usage: %s%s\n", program, help ? " (in full)" : "");
}

// -h / --help: the usage on standard output; a refusal: its reason and the
// usage on standard error, for every tool alike.
TEST(ToolArgs, AnswersHelpOnStandardOutputAndRefusalsOnStandardError) {
    // An unknown option outweighs help: "-h -x -y" ends with status 1, names only -x and leaves
    // standard output empty.
    const struct {
        std::vector<std::string> args;
        int status;  // -1: the tool goes on
        const char* out;
        const char* err;
    } cases[] = {
        {{"5"}, -1, "", ""},
        {{}, -1, "", ""},
        {{"--help", "5"}, 0, "Usage: tool (in full)\n", ""},
        {{"-x"}, 1, "", "tool: unknown option -x\nUsage: tool\n"},
        {{"-h", "-x", "-y"}, 1, "", "tool: unknown option -x\nUsage: tool\n"},
        {{"--", "-x"}, -1, "", ""},
    };
    const gw::ToolUsage usage{"tool", TestUsage};
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& a : c.args)
            name += " '" + a + "'";
        SCOPED_TRACE(name);
        Argv line(c.args);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<int> status =
            gw::AnswerToolOptions(gw::SplitToolCommandLine(line.argc(), line.argv()), usage);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        // An empty status becomes -1, which no row uses as a real exit status.
        EXPECT_EQ(status.value_or(-1), c.status);
    }

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The three calls share one capture, so the expected text below is their output in this order.
    EXPECT_EQ(gw::RefuseCommandLine(usage, "slave id '0x5' is not a number"), 1);
    // An empty reason prints the usage alone, and the third argument replaces the default status
    // 1.
    EXPECT_EQ(gw::RefuseCommandLine(usage, "", 255), 255);
    // These lines are printed as given, without the "tool: " prefix.
    EXPECT_EQ(gw::RefuseCommandLineWithLines(usage, "Please enter Slave ID\n"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tool: slave id '0x5' is not a number\nUsage: tool\nUsage: tool\n"
              "Please enter Slave ID\nUsage: tool\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
