// The RS232 serial layer on a pseudo-terminal: the line settings it applies
// (raw, never echoing), what it refuses, an answer read in pieces, and the
// shared line lock of the RS485 line.
#include "io/serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "io/line_lock.h"
#include "io/modbus_link.h"
#include "tests/core/scratch_root.h"

namespace {

class PtyLine : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("GATEWAY_ROOT");
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slave_path_ = ptsname(master_);
    }
    void TearDown() override { close(master_); }

    struct termios Attributes(const gw::io::SerialLine& line) {
        struct termios tio {};
        tcgetattr(line.Descriptor(), &tio);
        return tio;
    }

    int master_ = -1;
    std::string slave_path_;
};

gw::io::SerialSettings Settings(int baud, int parity, int data_bits, int stop_bits) {
    gw::io::SerialSettings s;
    s.baud_rate = baud;
    s.parity = parity;
    s.data_bits = data_bits;
    s.stop_bits = stop_bits;
    s.delay_ms = 200;
    return s;
}

TEST(SerialSettings, TheDeviceSettingsOnARawLine) {
    struct termios tio {};
    tio.c_lflag = ECHO | ECHOE | ECHONL | ICANON | ISIG;
    tio.c_iflag = ICRNL | INLCR | ISTRIP;
    tio.c_cflag = CS8 | PARENB;
    ASSERT_EQ(gw::io::ApplySerialSettings(tio, Settings(19200, 1, 7, 2)), 0);
    EXPECT_EQ(tio.c_lflag & (ECHO | ECHOE | ECHONL | ICANON | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB | PARODD));
    EXPECT_NE(tio.c_cflag & (CLOCAL | CREAD), 0u);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_EQ(tio.c_cc[VTIME], 2);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    // Even parity clears the odd bit; RTS/CTS and XON/XOFF flow control.
    gw::io::SerialSettings even = Settings(9600, 2, 8, 1);
    even.flow_control = 1;
    ASSERT_EQ(gw::io::ApplySerialSettings(tio, even), 0);
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CSTOPB), static_cast<tcflag_t>(PARENB));
    EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
    even.flow_control = 2;
    ASSERT_EQ(gw::io::ApplySerialSettings(tio, even), 0);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_NE(tio.c_iflag & IXON, 0u);
}

TEST_F(PtyLine, InitMakesThePortRaw) {
    gw::io::SerialLine line;
    ASSERT_EQ(line.Open(slave_path_), 0);
    ASSERT_EQ(line.Init(Settings(9600, 0, 8, 2)), 0);
    const struct termios tio = Attributes(line);
    EXPECT_EQ(tio.c_lflag & (ECHO | ECHOE | ECHONL | ICANON | ISIG), 0u);
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
}

TEST_F(PtyLine, UnsupportedValuesAreRefusedAndChangeNothing) {
    gw::io::SerialLine line;
    EXPECT_EQ(line.Init(Settings(9600, 0, 8, 1)), -1);  // no port open
    ASSERT_EQ(line.Open(slave_path_), 0);
    ASSERT_EQ(line.Init(Settings(9600, 0, 8, 1)), 0);
    const struct termios before = Attributes(line);
    for (const gw::io::SerialSettings& s : {Settings(57600, 0, 8, 1), Settings(9600, 3, 8, 1),
                                            Settings(9600, 0, 9, 1), Settings(9600, 0, 8, 3)}) {
        EXPECT_EQ(line.Init(s), -1);
    }
    const struct termios after = Attributes(line);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
    EXPECT_EQ(line.Close(), 0);
    EXPECT_EQ(line.Close(), -1);
}

TEST_F(PtyLine, AnAnswerInPiecesIsReadWholeAndSilenceEndsTheRead) {
    gw::io::SerialLine line;
    ASSERT_EQ(line.Open(slave_path_), 0);
    ASSERT_EQ(line.Init(Settings(9600, 0, 8, 1)), 0);
    std::thread device([this] {
        const uint8_t first[] = {1, 3, 4};
        const uint8_t rest[] = {0, 10, 1, 255, 0x1A, 0x53};
        EXPECT_EQ(write(master_, first, sizeof first), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(write(master_, rest, sizeof rest), 6);
    });
    uint8_t answer[9] = {};
    EXPECT_EQ(line.Read(answer, sizeof answer), 9);
    device.join();
    EXPECT_EQ(answer[4], 10);
    // Nothing comes: 0 after the delay.
    EXPECT_EQ(line.Read(answer, sizeof answer), 0);
}

// True once thread `tid` of this process (0: not started yet) is asleep;
// false after 30 s.
bool ThreadSleeps(const std::atomic<pid_t>& tid) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (tid != 0) {
            std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
            std::string text;
            std::getline(stat, text);
            const size_t close = text.rfind(')');
            if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S')
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Under a root, a device path the root refuses (relative, or with "..")
// opens nothing, though the device it would lead to is there: the serial
// line and the Modbus RTU link both fail after the line naming the path.
TEST_F(PtyLine, RefusedDevicePathsOpenNothing) {
    gwtest::ScratchRoot root;
    ASSERT_TRUE(root.MakeDirs("/dev"));
    ASSERT_EQ(symlink(slave_path_.c_str(), root.Path("/dev/ttyHSL0").c_str()), 0);
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(root.Dir().c_str()), 0);  // where "dev/ttyHSL0" would lead
    for (const char* device : {"dev/ttyHSL0", "/dev/../dev/ttyHSL0"}) {
        SCOPED_TRACE(device);
        testing::internal::CaptureStderr();
        gw::io::SerialLine line;
        EXPECT_EQ(line.Open(device), -1);
        gw::io::ModbusLinkSettings link;
        link.comm_type = gw::io::kModbusRtu;
        link.serial_port = device;
        link.baud_rate = 9600;
        link.data_bits = 8;
        link.stop_bits = 1;
        link.slave_id = 1;
        gw::io::LinkFailure failure = gw::io::LinkFailure::kNone;
        EXPECT_FALSE(gw::io::OpenModbusLink(link, &failure));
        EXPECT_EQ(failure, gw::io::LinkFailure::kCreate);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("Refused path '") + device + "'"), std::string::npos) << err;
    }
    ASSERT_EQ(chdir(saved), 0);
    gw::io::SerialLine line;  // the board's own path of the same device opens
    EXPECT_GE(line.Open("/dev/ttyHSL0"), 0);
}

TEST(LineLock, ASecondHolderWaitsUntilTheFirstLetsGo) {
    gwtest::ScratchRoot root;
    ASSERT_TRUE(root.MakeDirs("/tmp"));
    EXPECT_EQ(gw::io::LineLockPath("/dev/ttyHSL0"), "/tmp/LCK..ttyHSL0");
    gw::io::LineLock first = gw::io::LineLock::Acquire("/dev/ttyHSL0");
    ASSERT_TRUE(first.Held());
    std::atomic<bool> second_held{false};
    std::atomic<pid_t> second_tid{0};
    std::thread other([&] {
        second_tid = static_cast<pid_t>(syscall(SYS_gettid));
        gw::io::LineLock second = gw::io::LineLock::Acquire("/dev/ttyHSL0");
        second_held = second.Held();
    });
    // The second holder has got as far as waiting for the lock (its thread
    // sleeps in the kernel) however slowly it was scheduled: only then does
    // "not held" show that it waits.
    EXPECT_TRUE(ThreadSleeps(second_tid));
    EXPECT_FALSE(second_held);
    first.Release();
    other.join();
    EXPECT_TRUE(second_held);
}

}  // namespace
