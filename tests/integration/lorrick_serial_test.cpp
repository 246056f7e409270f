// Lorrick against simulated Modbus RTU devices on the RS232 pty: the exact
// record of a read, the failure record after the retries for every kind of
// bad answer, requests that name nothing configured, and the raw line (no
// byte the device sends comes back to it).
#include <termios.h>
#include <unistd.h>

#include "tests/integration/io_service_rig.h"
#include "tests/integration/lorrick_rig.h"
#include "tests/support/modbus_sim.h"
#include "tests/support/rtu_responder.h"

namespace lorrick {
namespace {

using namespace gwtest;

TEST_F(LorrickRig, RequestGivesTheExactRecordOnARawLine) {
    ModbusRtuSim device;
    device.Slave(1).SetHolding(0, {0x000A, 0x01FF});
    ASSERT_TRUE(device.Start(pty.B()));
    Start(lorrick);

    for (int req = 7; req <= 9; ++req) {
        ASSERT_TRUE(cap.Publish(kMultiReq, "<,13," + std::to_string(req) + ",1,>", 1));
        EXPECT_EQ(MaskTime(Next(kRecords)),
                  "1,\"SITE0001\",0," + std::to_string(req) +
                      ",1,1,\"RTU-232\",0,1,\"255\",\"0\",\"3\",\"2\",\"<\",\"0-A-1-FF\",\">\","
                      "\"<time>\",\"00\",\"00:00:00\"");
    }
    // Echo off: the device saw its three requests and nothing else.
    EXPECT_EQ(device.Slave(1).RequestCount(), 3u);
    EXPECT_EQ(device.BadFrames(), 0);
    const int fd = OpenRawTty(root.Path(kSerialPort));
    ASSERT_GE(fd, 0);
    struct termios tio;
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    close(fd);
    EXPECT_EQ(tio.c_lflag & (ECHO | ECHONL | ICANON), 0u);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // At most one serial descriptor, and none between requests.
    EXPECT_EQ(CountOccurrences(lorrick.Stdout(), "Opened the file descriptor"),
              CountOccurrences(lorrick.Stdout(), "Closed the file descriptor"));
}

struct BadAnswer {
    const char* name;
    RtuResponder::Script script;
};

TEST_F(LorrickRig, EveryBadAnswerGivesTheFailureRecordAfterTheRetries) {
    const BadAnswer cases[] = {
        {"silent", [](const std::vector<uint8_t>&) { return std::vector<uint8_t>(); }},
        {"wrong CRC",
         [](const std::vector<uint8_t>&) {
             std::vector<uint8_t> a = ReadAnswer(1, 3, {0x000A, 0x01FF});
             a.back() ^= 0xFF;
             return a;
         }},
        {"another slave",
         [](const std::vector<uint8_t>&) {
             return ReadAnswer(2, 3, {0x000A, 0x01FF});
         }},
        {"one byte short",
         [](const std::vector<uint8_t>&) {
             std::vector<uint8_t> a = ReadAnswer(1, 3, {0x000A, 0x01FF});
             a.pop_back();
             return a;
         }},
    };
    Set("MaxNoOfRetries", "1");
    Start(lorrick);
    int req = 20;
    for (const BadAnswer& c : cases) {
        SCOPED_TRACE(c.name);
        RtuResponder device;
        ASSERT_TRUE(device.Start(pty.B(), c.script));
        ASSERT_TRUE(cap.Publish(kMultiReq, "<,13," + std::to_string(++req) + ",1,>", 1));
        EXPECT_EQ(
            MaskTime(Next(kRecords)),
            "1,\"SITE0001\",0," + std::to_string(req) +
                ",1,1,\"RTU-232\",0,1,\"0\",\"0\",\"3\",\"2\",\"<\",\"ERR-ERR-ERR-ERR\",\">\","
                "\"<time>\",\"00\",\"00:00:00\"");
        // One attempt of five exchanges, each the same request.
        EXPECT_EQ(device.Requests(), 5u);
        const std::vector<uint8_t> request = {0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
        const std::vector<uint8_t> received = device.Received();
        ASSERT_EQ(received.size(), 40u);
        EXPECT_TRUE(std::equal(request.begin(), request.end(), received.begin()));
    }
}

TEST_F(LorrickRig, RequestsNamingNothingConfiguredAreRefusedAndDataAndAlarmRequestsRead) {
    ModbusRtuSim device;
    device.Slave(1).SetHolding(0, {0x0102, 0x0304});
    ASSERT_TRUE(device.Start(pty.B()));
    Start(lorrick);
    const char* const refused[][2] = {
        {kAlarmReq, "<,13,30,1,2,>"},                              // device 2 is not configured
        {kAlarmReq, "<,13,31,1,0,>"}, {kAlarmReq, "<,13,32,1,>"},  // no device named
        {kDataReq, "<,13,33,1,9,>"},                               // no device has MeterID 9
        {kMultiReq, "<,13,34,2,>"},                                // interface 2
        {kMultiReq, "<,13,x,1,>"},                                 // not a number
        {kMultiReq, "<,12,35,1,>"},  // another application: not for this daemon
    };
    for (const auto& r : refused) {
        ASSERT_TRUE(cap.Publish(r[0], r[1], 1));
    }
    // Barrier: requests are served in order, so these answers come after the
    // refusals.
    ASSERT_TRUE(cap.Publish(kDataReq, "<,13,40,1,1,>", 1));
    EXPECT_EQ(MaskTime(Next(kDataRecords)),
              "1,\"SITE0001\",1,40,1,1,\"RTU-232\",0,1,\"255\",\"0\",\"3\",\"2\",\"<\",\"1-2-3-4\","
              "\">\",\"<time>\",\"00\",\"00:00:00\"");
    ASSERT_TRUE(cap.Publish(kAlarmReq, "<,13,41,1,1,>", 1));
    EXPECT_EQ(MaskTime(Next(kAlarmRecords)),
              "1,\"SITE0001\",2,41,1,1,\"RTU-232\",0,1,\"255\",\"0\",\"3\",\"2\",\"<\",\"1-2-3-4\","
              "\">\",\"<time>\",\"00\",\"00:00:00\"");
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(kRecords), 0u);
    EXPECT_EQ(cap.Count(kDataRecords), 1u);
    EXPECT_EQ(cap.Count(kAlarmRecords), 1u);
    EXPECT_EQ(device.Slave(1).RequestCount(), 2u);
    EXPECT_EQ(CountOccurrences(lorrick.Stdout(), " refused: "), 6);
    const auto log = root.Read(kLog);
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("refused: device 2 is outside 1..1"), std::string::npos) << *log;
}

// A request with terminal escapes and a flood of a request are refused and
// shown as text, cut: nothing a peer sends reaches the output or the log
// byte for byte.
TEST_F(LorrickRig, ReceivedRequestsAreShownVisiblyAndCut) {
    ModbusRtuSim device;
    device.Slave(1).SetHolding(0, {0x0102, 0x0304});
    ASSERT_TRUE(device.Start(pty.B()));
    Start(lorrick);
    ASSERT_TRUE(cap.Publish(kMultiReq, "<,13,\x1b]0;owned\x07\x1b[2J,1,>", 1));
    ASSERT_TRUE(cap.Publish(kMultiReq, "<,13," + std::string(100000, '7') + ",1,>", 1));
    // Barrier: requests are served in order.
    ASSERT_TRUE(cap.Publish(kMultiReq, "<,13,40,1,>", 1));
    EXPECT_NE(Next(kRecords).find(",0,40,1,1,"), std::string::npos);
    EXPECT_EQ(CountOccurrences(lorrick.Stdout(), " refused: "), 2);
    EXPECT_NE(lorrick.Stdout().find("<,13,\\x1B]0;owned\\x07\\x1B[2J,1,>"), std::string::npos);
    for (const std::string& text :
         {lorrick.Stdout(), lorrick.Stderr(), root.Read(kLog).value_or("")}) {
        EXPECT_EQ(iosvctest::FirstInvisibleByte(text), "");
        EXPECT_EQ(text.find(std::string(2500, '7')), std::string::npos);
    }
}

TEST_F(LorrickRig, SecondInstanceExitsAndSigtermEndsWithZero) {
    Start(lorrick);
    Process second;
    ASSERT_TRUE(second.Start("Lorrick"));
    const auto second_status = second.WaitForExit();
    ASSERT_TRUE(second_status.has_value());
    EXPECT_EQ(second_status->Describe(), "exit 0");
    EXPECT_NE(second.Stdout().find("Client able to connect to Daemon"), std::string::npos);
    ASSERT_TRUE(lorrick.Running());
    ASSERT_TRUE(lorrick.Signal(SIGTERM));
    const auto status = lorrick.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_NE(lorrick.Stdout().find("Pellmar1 SIGTERM"), std::string::npos);
}

}  // namespace
}  // namespace lorrick
