// tarnlyd as a process: SIGINT and SIGTERM end it with 0; kill -BUS makes a
// successor take the instance socket and serve; closed standard descriptors
// never become its line; a line it cannot set up ends it with a failure;
// parity 1 is even parity on the line.
#include <gtest/gtest.h>
#include <modbus.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include "tests/integration/tarnlyd_rig.h"

namespace {

using namespace gwtest;
using namespace tarnlyd;

using TarnlydProcess = TarnlydRig;

constexpr int kPort = 15040;

TEST_F(TarnlydProcess, SigintAndSigtermEndWithZero) {
    Configure({{1, "127.0.0.1", kPort}});
    for (int sig : {SIGINT, SIGTERM}) {
        const std::string name = sig == SIGINT ? "SIGINT" : "SIGTERM";
        SCOPED_TRACE(name);
        Process daemon;
        ASSERT_TRUE(daemon.Start("tarnlyd"));
        ASSERT_TRUE(daemon.WaitForOutputLine("Parity   ="));
        ASSERT_TRUE(daemon.Signal(sig));
        const auto status = daemon.WaitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->Describe(), "exit 0");
        EXPECT_EQ(CountInLog("]:tarnlyd: " + name + "\n"), 1) << Log();
    }
}

// The successor also keeps the predecessor's standard error: its error
// lines reach the stream the test holds.
TEST_F(TarnlydProcess, KillBusStartsASuccessorThatServes) {
    ModbusTcpModeServer server;
    ASSERT_TRUE(server.Start(kPort));
    server.Device().SetHolding(0, {0x5151});
    Configure({{1, "127.0.0.1", kPort}, {2, "127.0.0.1", kPort + 9}});  // nothing listens there
    ASSERT_TRUE(StartGateway());
    const pid_t first = gateway.Pid();
    ASSERT_TRUE(gateway.Signal(SIGBUS));
    const auto status = gateway.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_EQ(CountInLog("]:tarnlyd: SIGBUS\n"), 1) << Log();

    // The successor binds the instance socket itself: a second daemon, no client.
    ASSERT_TRUE(WaitForLog("tarnlyd Started As Daemon", 2));
    EXPECT_EQ(CountInLog("Started As Client"), 0) << Log();
    std::vector<pid_t> successors;
    ASSERT_TRUE(WaitUntil([&] { return !(successors = AdoptedGateways(first)).empty(); }));
    ASSERT_EQ(successors.size(), 1u);
    uint16_t value = 0;
    // Its line is set up once it answers; until then a query may go unanswered.
    modbus_set_response_timeout(master.Slave(1), 1, 0);
    ASSERT_TRUE(WaitUntil([&] { return modbus_read_registers(master.ctx(), 0, 1, &value) == 1; }));
    EXPECT_EQ(value, 0x5151);
    EXPECT_EQ(gateway.CountOutput("Connection failed"), 0);
    EXPECT_EQ(Hex(master.Exchange({0x02, 0x03, 0x00, 0x00, 0x00, 0x01})), "02 83 0A 31 37");
    EXPECT_TRUE(WaitUntil([&] {
        return CountOccurrences(gateway.Stderr(), "Connection failed") == 1;
    })) << gateway.Stderr();

    kill(successors[0], SIGTERM);
    int wstatus = 0;
    ASSERT_EQ(waitpid(successors[0], &wstatus, 0), successors[0]);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
}

// Started with standard input, output and error closed, the gateway has them
// on /dev/null: its serial line cannot take their numbers, and the master
// reads only answer frames on it.
TEST_F(TarnlydProcess, ClosedStandardDescriptorsNeverBecomeTheLine) {
    ModbusTcpModeServer server;
    ASSERT_TRUE(server.Start(kPort));
    server.Device().SetHolding(0, {0x6262});
    Configure({{1, "127.0.0.1", kPort}});
    ASSERT_TRUE(
        gateway.Start("/bin/sh", {"-c", "exec \"$0\" <&- >&- 2>&-", FindProgram("tarnlyd")}));
    ASSERT_TRUE(WaitForLog("tarnlyd Started As Daemon"));
    ASSERT_TRUE(master.Open(pty.B()));
    // The line is set up once a query is answered.
    modbus_set_response_timeout(master.Slave(1), 1, 0);
    uint16_t value = 0;
    ASSERT_TRUE(WaitUntil([&] { return modbus_read_registers(master.ctx(), 0, 1, &value) == 1; }));
    EXPECT_EQ(value, 0x6262);
    // Whatever the gateway printed meanwhile ("Buffer recieved : ...") went
    // elsewhere: the next answer is exact, with nothing before it.
    EXPECT_EQ(Hex(master.Exchange({0x01, 0x03, 0x00, 0x00, 0x00, 0x01})),
              Hex(WithCrc({0x01, 0x03, 0x02, 0x62, 0x62})));
    const std::string fd_dir = "/proc/" + std::to_string(gateway.Pid()) + "/fd/";
    for (int fd = 0; fd <= 2; ++fd) {
        char target[256] = {};
        const ssize_t n =
            readlink((fd_dir + std::to_string(fd)).c_str(), target, sizeof target - 1);
        EXPECT_EQ(std::string(target, n > 0 ? static_cast<size_t>(n) : 0), "/dev/null") << fd;
    }
}

TEST_F(TarnlydProcess, ALineThatCannotBeSetUpEndsWithAFailure) {
    Configure({{1, "127.0.0.1", kPort}});
    const struct {
        const char* key;
        const char* value;
        const char* line;
    } cases[] = {
        {"Baudrate", "57600", nullptr},
        {"Parity", "2", "Invalid value for parity"},
        {"SerialPort", "\"/dev/ttyNone\"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string saved = root.Read(kSerialCfg).value_or("");
        ASSERT_EQ(root.SetConfigValue(kSerialCfg, c.key, c.value), 1);
        Process daemon;
        ASSERT_TRUE(daemon.Start("tarnlyd"));
        const auto status = daemon.WaitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->Describe(), "exit 1");
        if (c.line != nullptr) {
            EXPECT_GE(daemon.CountOutput(c.line), 1);
        }
        EXPECT_GE(CountInLog("could not be set up"), 1);
        ASSERT_TRUE(root.Write(kSerialCfg, saved));
    }
}

TEST_F(TarnlydProcess, ParityOneIsEvenParity) {
    Configure({{1, "127.0.0.1", kPort}});
    ASSERT_EQ(root.SetConfigValue(kSerialCfg, "Parity", "1"), 1);
    // The line starts out odd: the gateway must clear PARODD itself.
    const int fd = OpenRawTty(root.Path(kLine));
    ASSERT_GE(fd, 0);
    struct termios tio;
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    tio.c_cflag |= PARENB | PARODD;
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
    ASSERT_TRUE(StartGateway());
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    close(fd);
    // A pty keeps PARENB cleared whatever is set (the unit tests see it set);
    // PARODD it keeps as set.
    EXPECT_EQ(tio.c_cflag & PARODD, 0u);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON), 0u);
}

}  // namespace
