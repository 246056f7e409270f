// Reading a 1-wire sensor's first line: the forms real sensors give, the
// failures, and a sensor that never answers.
#include "io/onewire.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/core/scratch_root.h"

namespace gw::io {
namespace {

TEST(OneWire, PathsAndSensorIds) {
    EXPECT_EQ(TemperatureSensorPath("28.0123456789AB"), "/velm/1wire/28.0123456789AB/temperature");
    for (const char* good : {"28.0123456789AB", "28.XXXXXXXXXXXX", "x"}) {
        EXPECT_TRUE(ValidSensorId(good)) << good;
    }
    for (const char* bad : {"", ".", "..", "../../etc", "28.1/x", "/abs"}) {
        EXPECT_FALSE(ValidSensorId(bad)) << bad;
    }
}

class OneWireFiles : public ::testing::Test {
  protected:
    gwtest::ScratchDir dir_;
};

TEST_F(OneWireFiles, FirstLineAsTheSensorWritesIt) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"21.5\n22.0\n", "21.5"},
        {"     21.50", "     21.50"},  // leading spaces, no line end
        {"-5.25\r\n", "-5.25"},
        {"", ""},
        {"\n", ""},
        {"123456789012345678901234567890123456789012345678901234567890\n",
         "1234567890123456789012345678901234567890123456789"},
    };
    for (const Case& c : cases) {
        std::string line = "stale";
        EXPECT_EQ(ReadFirstLine(dir_.File("t", c.text), 49, 1000, &line), OneWireRead::kOk)
            << c.text;
        EXPECT_EQ(line, c.line);
    }
}

TEST_F(OneWireFiles, MissingUnreadableAndHungSensors) {
    std::string line;
    EXPECT_EQ(ReadFirstLine(dir_.Path("missing/temperature"), 49, 1000, &line),
              OneWireRead::kOpenFailed);
    // A directory opens but cannot be read: the stand-in of an I/O error.
    ASSERT_EQ(mkdir(dir_.Path("dir").c_str(), 0755), 0);
    EXPECT_EQ(ReadFirstLine(dir_.Path("dir"), 49, 1000, &line), OneWireRead::kReadFailed);
    // A FIFO nobody writes: given up after the bound, not hung.
    const std::string fifo = dir_.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadFirstLine(fifo, 49, 300, &line), OneWireRead::kReadFailed);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace gw::io
