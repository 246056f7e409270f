// The gateway's line settings and RTU framing by silence on a pty: a query
// that arrives in pieces is one frame, and the silence after it ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "io/rtu_frame_reader.h"
#include "io/serial_line.h"
#include "modbus_gateway/gateway_serial.h"

namespace {

using namespace gw::gateway;

TEST(GatewaySerialLine, SettingsOfTheLine) {
    const struct {
        int32_t baud, parity, databits, stopbits;
        int result;
        tcflag_t parity_flags;  // PARENB | PARODD as set on the line
    } cases[] = {
        {9600, 0, 8, 1, 0, 0},   {19200, 1, 8, 1, 0, PARENB},  // 1 is even: PARODD cleared
        {115200, 0, 7, 2, 0, 0}, {57600, 0, 8, 1, -1, 0},     {230400, 0, 8, 1, -1, 0},
        {9600, 2, 8, 1, -1, 0},  {9600, 0, 9, 1, -1, 0},      {9600, 0, 8, 3, -1, 0},
    };
    for (const auto& c : cases) {
        SerialPortConfig config;
        config.baudrate = c.baud;
        config.parity = c.parity;
        config.databits = c.databits;
        config.stopbits = c.stopbits;
        gw::io::SerialSettings settings;
        ASSERT_EQ(LineSettings(config, &settings), c.result) << c.baud << " " << c.parity;
        if (c.result != 0)
            continue;
        struct termios tio {};
        tio.c_cflag = PARODD | PARENB;
        ASSERT_EQ(gw::io::ApplySerialSettings(tio, settings), 0);
        EXPECT_EQ(tio.c_cflag & (PARENB | PARODD), c.parity_flags) << c.baud;
        EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG), 0u);
    }
}

TEST(GatewaySerialLine, SilenceOfThreeAndAHalfCharacters) {
    EXPECT_EQ(gw::io::RtuFrameSilenceMicros(9600, 8, false, 1), 3645u);
    EXPECT_EQ(gw::io::RtuFrameSilenceMicros(1200, 8, true, 1), 32083u);
    EXPECT_EQ(gw::io::RtuFrameSilenceMicros(115200, 8, false, 1), 1750u);
}

// A pty pair opened raw: the master's end and the gateway's end.
struct Pty {
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        struct termios tio;
        if (slave < 0 || tcgetattr(slave, &tio) != 0)
            return;
        cfmakeraw(&tio);
        raw = tcsetattr(slave, TCSANOW, &tio) == 0;
    }
    ~Pty() {
        if (slave >= 0)
            close(slave);
        if (master >= 0)
            close(master);
    }
    int master = -1;
    int slave = -1;
    bool raw = false;
};

// The pieces of a query go 2 ms apart against 500 ms of silence, a margin no
// scheduler delay of a busy machine crosses. The writer also measures how
// far apart neighbouring bytes can have been (from the start of one write to
// the end of the next): a writer that did stall for the whole silence split
// the query itself, and that sample is taken again on a fresh line. The next
// query follows once the first was read, so the silence alone ended it.
TEST(GatewaySerialLine, AFrameThatArrivesInPiecesIsReadWhole) {
    using Clock = std::chrono::steady_clock;
    constexpr uint32_t kSilenceUs = 500000;
    const uint8_t query[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    const uint8_t next[2] = {0x02, 0x07};
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 3) << "the writer stalled for the whole silence at every attempt";
        Pty line;
        ASSERT_TRUE(line.raw);
        int64_t widest_us = 0;  // the writer's until `written` is set
        std::promise<void> written;
        std::promise<void> first_read;
        std::thread writer([&, read = first_read.get_future()] {
            Clock::time_point previous_start;
            for (size_t i = 0; i < sizeof query; ++i) {
                if (i > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                const Clock::time_point start = Clock::now();
                (void)!write(line.master, &query[i], 1);
                if (i > 0) {
                    widest_us = std::max<int64_t>(
                        widest_us, std::chrono::duration_cast<std::chrono::microseconds>(
                                       Clock::now() - previous_start)
                                       .count());
                }
                previous_start = start;
            }
            written.set_value();
            read.wait();
            (void)!write(line.master, next, sizeof next);
        });
        uint8_t first[gw::io::kMaxRtuFrame];
        const int n = gw::io::ReadRtuFrame(line.slave, first, sizeof first, 5000, kSilenceUs);
        // The widest gap is known once every piece went out: a stalled
        // writer may not have sent the rest yet when the read ends.
        written.get_future().wait();
        first_read.set_value();
        const bool sample_holds = widest_us < static_cast<int64_t>(kSilenceUs);
        uint8_t second[gw::io::kMaxRtuFrame];
        const int m =
            sample_holds ? gw::io::ReadRtuFrame(line.slave, second, sizeof second, 5000, kSilenceUs)
                         : -1;
        writer.join();
        if (!sample_holds)
            continue;
        ASSERT_EQ(n, 8);
        EXPECT_EQ(0, memcmp(first, query, sizeof query));
        EXPECT_EQ(m, 2);
        EXPECT_EQ(gw::io::ReadRtuFrame(line.slave, second, sizeof second, 20, kSilenceUs), 0);
        break;
    }
}

}  // namespace
