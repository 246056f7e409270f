// The sysfs GPIO layer on a scratch tree of plain files, with the sysfs
// backend and with the simulated one that behaves like the kernel.
#include "io/gpio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/core/scratch_root.h"

namespace {

using gw::io::GpioBackend;

class GpioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.MakeDirs("/sys/class/gpio"));
        gw::io::SelectGpioBackend(&gw::io::SysfsGpioBackend());
    }
    void TearDown() override { gw::io::SelectGpioBackend(nullptr); }

    // Lays out gpio<n>/ with a direction and a value file.
    void Line(unsigned gpio, const std::string& direction, const std::string& value) {
        const std::string dir = LineDir(gpio);
        root_.File(dir + "/direction", direction);
        root_.File(dir + "/value", value);
    }
    std::string Value(unsigned gpio) const { return root_.Read(LineDir(gpio) + "/value"); }
    static std::string LineDir(unsigned gpio) {
        return "/sys/class/gpio/gpio" + std::to_string(gpio);
    }

    gwtest::ScratchRoot root_;
};

// GPIO_WRITE switches only a line whose direction reads "out"; an input line,
// a line that is not exported and the simulated kernel's refusal all leave
// the value as it was and give -1.
TEST_F(GpioTest, WriteOnlyToOutputLines) {
    struct Case {
        const char* direction;
        bool simulated;
        int result;
        const char* value_after;
    } cases[] = {
        {"out\n", false, 0, "1\n"}, {"in\n", false, -1, "0\n"}, {"in\n", true, -1, "0\n"},
        {"out\n", true, 0, "1\n"},  {"", false, -1, "0\n"},
    };
    for (const Case& c : cases) {
        gw::io::SelectGpioBackend(c.simulated ? &gw::io::SimulatedGpioBackend()
                                              : &gw::io::SysfsGpioBackend());
        Line(17, c.direction, "0\n");
        EXPECT_EQ(gw::io::GPIO_WRITE(17, '1'), c.result) << c.direction << c.simulated;
        EXPECT_EQ(Value(17), c.value_after) << c.direction << c.simulated;
    }
    EXPECT_EQ(gw::io::GPIO_WRITE(99, '1'), -1);  // not exported: no direction file
}

// A failure in the middle of READ_ALL keeps the bytes read before it and
// leaves the rest untouched; an empty value file is a failed read.
TEST_F(GpioTest, ReadAllStopsAtTheFirstUnreadableLine) {
    Line(1, "in\n", "1\n");
    Line(2, "in\n", "0\n");
    Line(4, "in\n", "1\n");
    const uint32_t pins[4] = {1, 3, 2, 4};
    uint8_t values[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(gw::io::READ_ALL_GPIO_DIGITAL_IN(values, pins, 4), -1);
    EXPECT_EQ(std::string(values, values + 4), "1xxx");

    Line(3, "in\n", "");
    uint8_t byte = 'x';
    EXPECT_EQ(gw::io::GPIO_READ(3, &byte), -1);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(gw::io::READ_ALL_GPIO_DIGITAL_IN(values, pins, 4), -1);

    Line(3, "in\n", "1\n");
    EXPECT_EQ(gw::io::READ_ALL_GPIO_DIGITAL_IN(values, pins, 4), 0);
    EXPECT_EQ(std::string(values, values + 4), "1101");
    EXPECT_EQ(gw::io::READ_ALL_GPIO_DIGITAL_IN(values, pins, 0), 0);
    EXPECT_EQ(gw::io::READ_ALL_GPIO_DIGITAL_IN(nullptr, pins, 1), -1);

    // The failure line names the line only: the byte it failed to read is
    // whatever the caller left there, here a NUL.
    Line(3, "in\n", "");
    uint8_t cleared[4] = {0, 0, 0, 0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(gw::io::READ_ALL_GPIO_DIGITAL_IN(cleared, pins, 4), -1);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Error in reading GPIO[3]: Returning FAILURE"), std::string::npos)
        << output;
    EXPECT_EQ(output.find('\0'), std::string::npos) << output;
}

// The simulated kernel: export creates an input line reading 0, a second
// export fails, unexport removes the line (and fails when it is gone).
TEST_F(GpioTest, SimulatedExportBehavesLikeTheKernel) {
    gw::io::SelectGpioBackend(&gw::io::SimulatedGpioBackend());
    EXPECT_EQ(gw::io::GPIO_EXPORT_VERIFY(23), -1);
    EXPECT_EQ(gw::io::GPIO_EXPORT(23), 0);
    EXPECT_EQ(gw::io::GPIO_EXPORT_VERIFY(23), 0);
    uint8_t level = 0;
    EXPECT_EQ(gw::io::GPIO_READ(23, &level), 0);
    EXPECT_EQ(level, '0');
    EXPECT_EQ(gw::io::GPIO_EXPORT(23), -1);
    EXPECT_EQ(gw::io::GPIO_DIRECTION(23, "out"), 0);
    EXPECT_EQ(gw::io::GPIO_WRITE(23, '1'), 0);
    EXPECT_EQ(Value(23), "1\n");
    EXPECT_EQ(gw::io::GPIO_UNEXPORT(23), 0);
    EXPECT_EQ(gw::io::GPIO_EXPORT_VERIFY(23), -1);
    EXPECT_EQ(gw::io::GPIO_UNEXPORT(23), -1);

    // The plain-file backend has no export file in this tree at all.
    gw::io::SelectGpioBackend(&gw::io::SysfsGpioBackend());
    EXPECT_EQ(gw::io::GPIO_EXPORT(23), -1);
}

}  // namespace

// The collector's acknowledgement pin: the digit written as it is, a pin the
// board has not exported left alone (the write fails unnoticed).
TEST_F(GpioTest, ToggleWritesTheDigitIntoTheValueFileUnderTheRoot) {
    Line(42, "out", "0\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(gw::io::Toggle_GPIO(42, 1), 0);
    EXPECT_EQ(gw::io::Toggle_GPIO(43, 1), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Value(42), "1\n");
    EXPECT_FALSE(std::filesystem::exists(root_.Path(LineDir(43))));
}
