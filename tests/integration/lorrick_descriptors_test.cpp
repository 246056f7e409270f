// Lorrick started with standard input, output and error closed (as a board's
// start script may leave them): they are /dev/null while it runs, so nothing
// it prints can go down the serial line, whose device sees only the poller's
// Modbus requests and answers each.
#include <unistd.h>

#include <climits>

#include "tests/integration/lorrick_rig.h"
#include "tests/support/modbus_sim.h"

namespace lorrick {
namespace {

using namespace gwtest;

std::string LinkOf(pid_t pid, int fd) {
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n < 0 ? std::string("<closed>") : std::string(target, static_cast<size_t>(n));
}

TEST_F(LorrickRig, StartedWithStandardDescriptorsClosedItsSerialLineCarriesOnlyFrames) {
    ModbusRtuSim device;
    device.Slave(1).SetHolding(0, {0x000A, 0x01FF});
    ASSERT_TRUE(device.Start(pty.B()));
    const std::string program = FindProgram("Lorrick");
    ASSERT_FALSE(program.empty());
    // The shell closes 0, 1 and 2 and becomes Lorrick (same pid).
    ASSERT_TRUE(lorrick.Start("sh", {"-c", "exec \"$0\" <&- >&- 2>&-", program}));
    // Subscribed: its three request topics acknowledged by the broker.
    ASSERT_TRUE(WaitUntil(
        [&] { return CountOccurrences(broker.Log(), "Sending SUBACK to Pellmar1") >= 3; }));
    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(LinkOf(lorrick.Pid(), fd), "/dev/null") << "descriptor " << fd;

    for (int req = 1; req <= 3; ++req) {
        ASSERT_TRUE(cap.Publish(kMultiReq, "<,13," + std::to_string(req) + ",1,>", 1));
        const std::string record = Next(kRecords);
        EXPECT_NE(record.find(",\"255\",\"0\",\"3\",\"2\",\"<\",\"0-A-1-FF\",\">\","),
                  std::string::npos)
            << record;
    }
    // Every byte the device received was one of the three requests.
    EXPECT_EQ(device.Slave(1).RequestCount(), 3u);
    EXPECT_EQ(device.BadFrames(), 0);
    EXPECT_TRUE(lorrick.Running());
    EXPECT_EQ(lorrick.Stdout(), "");
}

}  // namespace
}  // namespace lorrick
