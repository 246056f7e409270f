// The ADC test tool (Nubble) against the simulated converter behind the root
// tree's /dev/i2c-1, with GPIO 39 as plain files: its readings, the failures
// that end with a non-zero status, and the command lines it refuses before
// its settings, GPIO 39 or the converter are touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gwtest.h"

using namespace gwtest;

namespace {

class NubbleTool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(RequireProgram("Nubble"));
        ASSERT_TRUE(root.Write(board::kI2cDevice, "chip = ADS1115\nain01 = 0.45\nain23 = 1.5\n"));
        ASSERT_TRUE(root.Write(board::kGpioExport, ""));
    }
    // Runs the tool to its end; its exit status, or -1.
    int Run(Process& p, const std::vector<std::string>& args) {
        if (!p.Start("Nubble", args)) {
            return -1;
        }
        const auto status = p.WaitForExit();
        return status && status->exited ? status->code : -1;
    }
    TempRoot root;
};

TEST_F(NubbleTool, ReadsTheCurrentAndTheVoltageInput) {
    ASSERT_TRUE(root.Write(board::GpioDir(39) + "direction", "out\n"));
    Process current;
    EXPECT_EQ(Run(current, {"1", "2"}), 0);
    EXPECT_EQ(current.CountOutput("GPIO 39 is already exported."), 1);
    EXPECT_EQ(current.CountOutput("Trying to write value - 0x0302, in 0x01"), 1);
    EXPECT_EQ(current.CountOutput("Current = 4.500000 mA"), 1) << current.Stdout();

    Process voltage;
    EXPECT_EQ(Run(voltage, {"2", "2"}), 0);
    EXPECT_EQ(voltage.CountOutput("Voltage = 1.500000 V"), 1) << voltage.Stdout();
    EXPECT_EQ(voltage.CountOutput("Average Voltage : 0.750000"), 1);
}

TEST_F(NubbleTool, ExportsGpio39AndRefusesBadArgumentsAndSettings) {
    ASSERT_TRUE(root.MakeDirs(board::GpioDir(39)));
    Process fresh;
    EXPECT_EQ(Run(fresh, {"1", "2"}), 0);
    EXPECT_EQ(fresh.CountOutput("GPIO 39 has been successfully exported."), 1);
    EXPECT_EQ(root.Read(board::kGpioExport).value_or(""), "39");
    EXPECT_EQ(root.Read(board::GpioDir(39) + "direction").value_or(""), "out\n");
    EXPECT_EQ(root.Read(board::GpioDir(39) + "value").value_or(""), "1\n");
    EXPECT_EQ(fresh.CountOutput("Current = 4.500000 mA"), 1);

    Process input3;
    EXPECT_EQ(Run(input3, {"3", "2"}), 1);
    EXPECT_EQ(input3.CountOutput("Enter Valid Analog Input Number(1 or 2)"), 1);
    Process range7;
    EXPECT_EQ(Run(range7, {"1", "7"}), 1);
    EXPECT_EQ(range7.CountOutput("Enter Valid Range(1 or 6)"), 1);
    EXPECT_EQ(range7.CountOutput("SET_ADC_PARAMS"), 0);

    ASSERT_EQ(root.SetConfigValue(board::kNubbleCfg, "NoOfSamples", "21"), 1);
    Process samples;
    EXPECT_EQ(Run(samples, {"1", "2"}), 255);
    EXPECT_EQ(samples.CountOutput("Returning SUCCESS from API: 'SET_ADC_PARAMS'"), 1);
    EXPECT_EQ(samples.CountOutput("The NoOfSamples is invalid = 21"), 1);
    EXPECT_EQ(samples.CountOutput("Analog Input Read Failed"), 1);

    ASSERT_TRUE(root.Write(board::kI2cDevice, "ain01 = 0.45\nfault = read\n"));
    Process fault;
    EXPECT_EQ(Run(fault, {"1", "2"}), 255);
    EXPECT_EQ(fault.CountOutput("Analog Input Read Failed"), 1) << fault.Stdout();
}

// The command line is checked whole first: the usage, status 0 for -h /
// --help, 1 for any other form, and GPIO 39 neither exported nor set up, the
// settings not even read (it once exported the pin before looking at its
// arguments).
TEST_F(NubbleTool, ArgumentsAreCheckedBeforeAnythingIsTouched) {
    ASSERT_TRUE(root.MakeDirs(board::GpioDir(39)));
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"-h"}, 0},
        {{"--help"}, 0},
        {{"1", "2", "--help"}, 0},
        {{}, 1},
        {{"1"}, 1},
        {{"3", "2"}, 1},
        {{"1", "7"}, 1},
        {{"1", "0"}, 1},
        {{"1x", "2"}, 1},
        {{"1", "2.5"}, 1},
        {{"", "2"}, 1},
        {{"4294967297", "2"}, 1},  // 2^32 + 1
        {{"1", "2", "3"}, 1},
        {{"-v", "1", "2"}, 1},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args)
            name += " '" + a + "'";
        SCOPED_TRACE(name);
        Process p;
        EXPECT_EQ(Run(p, c.args), c.status);
        EXPECT_EQ(p.CountOutput("Usage Nubble "), 1) << p.Stdout();
        EXPECT_EQ(p.CountOutput("filename_C"), 0) << p.Stdout();
        EXPECT_EQ(p.CountOutput("GPIO 39"), 0) << p.Stdout();
    }
    EXPECT_EQ(root.Read(board::kGpioExport).value_or("<missing>"), "");
    EXPECT_FALSE(root.Exists(board::GpioDir(39) + "direction"));

    // The right form exports and sets up the pin.
    Process p;
    EXPECT_EQ(Run(p, {"1", "2"}), 0);
    EXPECT_EQ(root.Read(board::kGpioExport).value_or("<missing>"), "39");
}

}  // namespace
