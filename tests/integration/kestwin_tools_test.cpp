// The digital test tools, Fessick (read one input) and Gombrel (set one
// output), against the GPIO lines of a temporary root tree: their readings
// and writes, the failures that end with a non-zero status, and the command
// lines they refuse before any pin is touched.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/gwtest.h"

using namespace gwtest;

namespace {

constexpr const char* kDiConfig = board::kFessickCfg;
constexpr const char* kDoConfig = board::kGombrelCfg;

std::string Value(unsigned gpio) {
    return board::GpioDir(gpio) + "value";
}

class DigitalTools : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(RequireProgram("Fessick"));
        ASSERT_TRUE(RequireProgram("Gombrel"));
        ASSERT_TRUE(root.Write(board::GpioDir(101) + "direction", "in\n"));
        ASSERT_TRUE(root.Write(Value(101), "1\n"));
        ASSERT_TRUE(root.Write(board::GpioDir(112) + "direction", "out\n"));
        ASSERT_TRUE(root.Write(Value(112), "0\n"));
        ASSERT_TRUE(root.Write(board::GpioDir(113) + "direction", "in\n"));
        ASSERT_TRUE(root.Write(Value(113), "0\n"));
    }

    // Runs a tool to its end; its exit status, or -1.
    int Run(Process& p, const std::string& tool, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env = {}) {
        Process::Options options;
        options.env = env;
        if (!p.Start(tool, args, options))
            return -1;
        const auto status = p.WaitForExit();
        return status && status->exited ? status->code : -1;
    }

    TempRoot root;
};

TEST_F(DigitalTools, FessickReadsTheConfiguredInput) {
    Process p;
    EXPECT_EQ(Run(p, "Fessick", {"2"}), 0);
    EXPECT_TRUE(p.WaitForOutputLine("GPIO pin number-101 Pin Already Exported"));
    EXPECT_TRUE(p.WaitForOutputLine("DI2 - GPIO Pin Number-101 = 1"));

    // Not exported: the simulated kernel exports it (an input reading 0).
    Process sim;
    EXPECT_EQ(Run(sim, "Fessick", {"3"}, {{"GW_GPIO_BACKEND", "simulated"}}), 0);
    EXPECT_TRUE(sim.WaitForOutputLine("DI3 - GPIO Pin Number-102 = 0"));
    EXPECT_TRUE(root.Exists(Value(102)));

    // Exported again by another hand but unreadable: the failure lines, and
    // 255: no level was read.
    ASSERT_TRUE(root.Write(Value(102), ""));
    Process unreadable;
    EXPECT_EQ(Run(unreadable, "Fessick", {"3"}), 255);
    EXPECT_TRUE(
        unreadable.WaitForOutputLine("Exiting READ_INDIVIDUAL_GPIO_DIGITAL_IN with failure"));
    EXPECT_EQ(unreadable.CountOutput("DI3 - GPIO Pin Number"), 0);
}

TEST_F(DigitalTools, FessickRefusals) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* line;
    } cases[] = {
        {{"0"}, 1, "Invalid DI number: 0. Please enter a number between 1 and 4."},
        {{"5"}, 1, "Invalid DI number: 5. Please enter a number between 1 and 4."},
        {{}, 1, "Usage: "},
        {{"4"}, 255, "Error in exporting GPIO pin number:103"},  // no export file in the tree
    };
    for (const Case& c : cases) {
        Process p;
        EXPECT_EQ(Run(p, "Fessick", c.args), c.status) << c.line;
        EXPECT_TRUE(p.WaitForOutputLine(c.line)) << c.line;
    }
    // The chosen input's own key missing: refused before any sysfs access.
    ASSERT_EQ(root.SetConfigValue(kDiConfig, "DI4", "\"none\""), 1);
    ASSERT_TRUE(root.Write(board::kGpioExport, ""));
    Process p;
    EXPECT_EQ(Run(p, "Fessick", {"4"}), 1);
    EXPECT_TRUE(p.WaitForOutputLine("DI4 not found in configuration"));
    EXPECT_EQ(root.Read(board::kGpioExport).value_or("<missing>"), "");
}

TEST_F(DigitalTools, GombrelWritesTheConfiguredOutput) {
    Process on;
    EXPECT_EQ(Run(on, "Gombrel", {"3", "1"}), 0);
    EXPECT_EQ(root.Read(Value(112)).value_or("<missing>"), "1\n");
    Process off;
    EXPECT_EQ(Run(off, "Gombrel", {"3", "0"}), 0);
    EXPECT_EQ(root.Read(Value(112)).value_or("<missing>"), "0\n");

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* line;
    } cases[] = {
        {{"3", "2"}, 255, "Invalid Value:Value should be 0 or 1."},
        {{"0", "1"}, 1, "Invalid outputPinNumber: 0. Please enter a number between 1 and 4."},
        {{"3"}, 1, "Usage: "},
        {{"2", "1"}, 255, "Failed to write DO[2] = 1"},  // gpio111 is not exported
    };
    for (const Case& c : cases) {
        Process p;
        EXPECT_EQ(Run(p, "Gombrel", c.args), c.status) << c.line;
        EXPECT_TRUE(p.WaitForOutputLine(c.line)) << c.line;
    }
    EXPECT_FALSE(root.Exists(Value(111)));
    // An input line refuses the write under the simulated kernel.
    Process input;
    EXPECT_EQ(Run(input, "Gombrel", {"4", "1"}, {{"GW_GPIO_BACKEND", "simulated"}}), 255);
    EXPECT_TRUE(input.WaitForOutputLine("Failed to write DO[4] = 1"));
    EXPECT_EQ(root.Read(Value(113)).value_or("<missing>"), "0\n");
    // The output's key missing: nothing written, and no success.
    ASSERT_EQ(root.SetConfigValue(kDoConfig, "DO3", "\"none\""), 1);
    Process missing;
    EXPECT_EQ(Run(missing, "Gombrel", {"3", "1"}), 1);
    EXPECT_TRUE(missing.WaitForOutputLine("DO3 not found in configuration"));
    EXPECT_EQ(root.Read(Value(112)).value_or("<missing>"), "0\n");
}

}  // namespace

// Both tools check their command line whole before any pin: the usage,
// status 0 for -h / --help, 1 or (for a value other than 0 or 1) 255 for any
// other form, and no export written, no value changed. A value in letters is
// refused: "on" once switched the output off.
TEST_F(DigitalTools, ArgumentsAreCheckedBeforeAnyPin) {
    ASSERT_TRUE(root.Write(board::kGpioExport, ""));
    ASSERT_TRUE(root.Write(Value(112), "1\n"));  // output 3 on
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"Fessick", {"--help"}, 0},
        {"Fessick", {"-h"}, 0},
        {"Fessick", {}, 1},
        {"Fessick", {"4x"}, 1},
        {"Fessick", {""}, 1},
        {"Fessick", {"0x4"}, 1},
        {"Fessick", {"4", "4"}, 1},
        {"Fessick", {"-x", "4"}, 1},
        {"Fessick", {"4294967300"}, 1},  // 2^32 + 4
        {"Fessick", {"0"}, 1},
        {"Gombrel", {"--help"}, 0},
        {"Gombrel", {"3", "-h"}, 0},
        {"Gombrel", {"3"}, 1},
        {"Gombrel", {"3", "1", "1"}, 1},
        {"Gombrel", {"3x", "1"}, 1},
        {"Gombrel", {"--force", "3", "1"}, 1},
        {"Gombrel", {"4294967299", "1"}, 1},  // 2^32 + 3
        {"Gombrel", {"3", "on"}, 255},
        {"Gombrel", {"3", "1x"}, 255},
        {"Gombrel", {"3", ""}, 255},
        {"Gombrel", {"3", "4294967297"}, 255},  // 2^32 + 1
    };
    for (const Case& c : cases) {
        std::string name = c.tool;
        for (const std::string& a : c.args)
            name += " '" + a + "'";
        SCOPED_TRACE(name);
        Process p;
        EXPECT_EQ(Run(p, c.tool, c.args), c.status);
        EXPECT_GE(p.CountOutput("Usage: "), 1) << p.Stdout() << p.Stderr();
    }
    EXPECT_EQ(root.Read(board::kGpioExport).value_or("<missing>"), "");
    EXPECT_EQ(root.Read(Value(112)).value_or("<missing>"), "1\n");
    EXPECT_FALSE(root.Exists(board::GpioDir(103)));

    // The right forms do reach the pins: input 4's pin is exported (its read
    // then fails: no line appears in this tree), output 3 is switched off.
    Process read;
    EXPECT_EQ(Run(read, "Fessick", {"4"}), 255);
    EXPECT_EQ(root.Read(board::kGpioExport).value_or("<missing>"), "103");
    Process write;
    EXPECT_EQ(Run(write, "Gombrel", {"3", "0"}), 0);
    EXPECT_EQ(root.Read(Value(112)).value_or("<missing>"), "0\n");
}
