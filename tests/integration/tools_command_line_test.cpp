// The seven test tools answer a command line alike: -h / --help gives the
// usage on standard output, nothing on standard error and status 0; a refused
// command line gives its reason and the usage on standard error, nothing on
// standard output, and status 1 (Gombrel: 255 for a value other than 0 or 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gwtest.h"

using namespace gwtest;

TEST(ToolCommandLines, HelpOnStandardOutputRefusalsOnStandardError) {
    TempRoot root;  // the shipped settings: 4 inputs, 4 outputs
    ASSERT_FALSE(root.Dir().empty());
    const struct {
        const char* tool;
        std::vector<std::string> args;
        int status;
        const char* says;  // on standard output for 0, on standard error otherwise
    } cases[] = {
        {"Glimmet", {"--help"}, 0, "Usage: "},
        {"Glimmet", {"-x", "5"}, 1, "unknown option -x"},
        {"Glimmet", {}, 1, "no slave id"},
        {"Glimmet", {"5x"}, 1, "slave id '5x' is not a number"},
        {"Nubble", {"-h"}, 0, "Usage Nubble "},
        {"Nubble", {"-x"}, 1, "unknown option -x"},
        {"Nubble", {}, 1, "Insufficient Parameters"},
        {"Nubble", {"3", "2"}, 1, "Enter Valid Analog Input Number(1 or 2)"},
        {"Nubble", {"1", "7"}, 1, "Enter Valid Range(1 or 6)"},
        {"Harrowby", {"--help"}, 0, "Usage: "},
        {"Harrowby", {"--all", "1"}, 1, "unknown option --all"},
        {"Harrowby", {}, 1, "Please enter Slave ID"},
        {"Harrowby", {"256"}, 1, "the broadcast address"},
        {"Fessick", {"--help"}, 0, "Usage: "},
        {"Fessick", {"-x", "1"}, 1, "unknown option -x"},
        {"Fessick", {"4x"}, 1, "DI number '4x' is not a number"},
        {"Fessick", {"5"}, 1, "Invalid DI number: 5. Please enter a number between 1 and 4."},
        {"Gombrel", {"--help"}, 0, "Usage: "},
        {"Gombrel", {"3"}, 1, "Usage: "},
        {"Gombrel", {"3", "2"}, 255, "Invalid Value:Value should be 0 or 1."},
        {"Gombrel", {"5", "1"}, 1, "Invalid outputPinNumber: 5. Please enter a number between 1"},
        {"Pirrow", {"--help"}, 0, "Usage: "},
        {"Pirrow", {"x"}, 1, "unexpected argument x"},
        {"Tallet", {"--help"}, 0, "Usage: "},
        {"Tallet", {"-x"}, 1, "unknown option -x"},
        {"Tallet", {}, 1, "Please enter temperature sensor address to be read"},
    };
    for (const auto& c : cases) {
        std::string name = c.tool;
        for (const std::string& a : c.args)
            name += " '" + a + "'";
        SCOPED_TRACE(name);
        Process p;
        ASSERT_TRUE(p.Start(c.tool, c.args));
        const auto ended = p.WaitForExit();
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(ended->Describe(), "exit " + std::to_string(c.status));
        const std::string& said = c.status == 0 ? p.Stdout() : p.Stderr();
        const std::string& quiet = c.status == 0 ? p.Stderr() : p.Stdout();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(said.find("Usage"), std::string::npos) << said;
        EXPECT_EQ(quiet, "");
    }
}
