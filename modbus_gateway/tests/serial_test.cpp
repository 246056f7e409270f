// The gateway's line settings and RTU framing by silence on a pty: a query
// that arrives in pieces is one frame, two queries apart by more than 3.5
// characters are two.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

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

TEST(GatewaySerialLine, AFrameThatArrivesInPiecesIsReadWhole) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct termios tio;
    ASSERT_EQ(tcgetattr(slave, &tio), 0);
    cfmakeraw(&tio);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &tio), 0);

    const uint8_t query[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    const uint8_t next[2] = {0x02, 0x07};
    std::thread writer([&] {
        for (uint8_t b : query) {
            (void)!write(master, &b, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        (void)!write(master, next, sizeof next);
    });
    uint8_t frame[gw::io::kMaxRtuFrame];
    // 40 ms of silence ends a frame; the pieces come 2 ms apart.
    const int n = gw::io::ReadRtuFrame(slave, frame, sizeof frame, 5000, 40000);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(0, memcmp(frame, query, sizeof query));
    EXPECT_EQ(gw::io::ReadRtuFrame(slave, frame, sizeof frame, 5000, 40000), 2);
    EXPECT_EQ(gw::io::ReadRtuFrame(slave, frame, sizeof frame, 20, 40000), 0);
    writer.join();
    close(slave);
    close(master);
}

}  // namespace
