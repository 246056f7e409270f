// The ADC test tool (Nubble) against the simulated converter behind the root
// tree's /dev/i2c-1, with GPIO 39 as plain files.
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
    EXPECT_EQ(Run(input3, {"3", "2"}), 0);
    EXPECT_EQ(input3.CountOutput("Enter Valid Analog Input Number(1 or 2)"), 1);
    Process range7;
    EXPECT_EQ(Run(range7, {"1", "7"}), 0);
    EXPECT_EQ(range7.CountOutput("Enter Valid Range(1 or 6)"), 1);
    EXPECT_EQ(range7.CountOutput("SET_ADC_PARAMS"), 0);

    ASSERT_EQ(root.SetConfigValue(board::kNubbleCfg, "NoOfSamples", "21"), 1);
    Process samples;
    EXPECT_EQ(Run(samples, {"1", "2"}), 0);
    EXPECT_EQ(samples.CountOutput("Returning SUCCESS from API: 'SET_ADC_PARAMS'"), 1);
    EXPECT_EQ(samples.CountOutput("The NoOfSamples is invalid = 21"), 1);
    EXPECT_EQ(samples.CountOutput("Analog Input Read Failed"), 1);

    ASSERT_TRUE(root.Write(board::kI2cDevice, "ain01 = 0.45\nfault = read\n"));
    Process fault;
    EXPECT_EQ(Run(fault, {"1", "2"}), 0);
    EXPECT_EQ(fault.CountOutput("Analog Input Read Failed"), 1) << fault.Stdout();
}

}  // namespace
