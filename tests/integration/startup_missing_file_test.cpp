// Each daemon started on a site where one of its own files is missing: it
// names the file with where it was looked for, and whether it ends or goes on
// without the file, it neither spins nor floods its output. A site learns
// which file to restore from the daemon's first lines, and a board whose
// daemon lost a file keeps its processor and its flash for the others.
//
// To cover a new daemon, add a row to kCases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

struct Case {
    const char* program;
    const char* missing;  // the board path removed from the root tree
};

const Case kCases[] = {
    {"Kestwin", "/root/KestwinAppComponent/etc/Config/KestwinAppGeneric.cfg"},
    {"Ravelle", "/root/RavelleAppComponent/etc/Config/RavelleGeneric.cfg"},
    {"Tamsel", "/root/TamselAppComponent/etc/Config/TamselAppGeneric.cfg"},
    {"Vendrik", "/root/SourceAppComponent/etc/Config/DataSourcesConfig.cfg"},
    {"Ovesta", "/root/OvestaAppComponent/etc/Config/OvestaAppGeneric.cfg"},
    {"Wendle", "/root/WendleAppComponent/etc/Config/WendleAppGeneric.cfg"},
    {"Dunmere", "/root/DunmereComponent/etc/Config/SNMPMqtt.cfg"},
    {"Dunmere", "/root/DunmereComponent/etc/Config/SNMPGeneric.cfg"},
    {"Lorrick", "/root/LorrickComponent/etc/Config/LorrickMqttConfig.cfg"},
    {"Swandel", "/root/AlarmComponent/etc/Config/GeneralConfig.cfg"},
    {"Swandel", "/root/AlarmComponent/etc/Config/SwandelAppMqttConfig.cfg"},
    {"tarnlyd", "/root/tarnlyd/etc/config/TcpPortConfig.cfg"},
};

TEST(StartupMissingFile, TheFileIsNamedAndTheDaemonNeitherSpinsNorFloods) {
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.program) + " without " + c.missing);
        TempRoot root;
        // The digital service's kernel files, the gateway's serial line.
        ASSERT_TRUE(root.Write(board::kGpioExport, ""));
        ASSERT_TRUE(root.Write(board::kGpioUnexport, ""));
        PtyPair line;
        ASSERT_TRUE(line.Start(root.Path("/dev/ttyHSL0"), root.Path("/dev/ttyMaster")));
        ASSERT_EQ(unlink(root.Path(c.missing).c_str()), 0);
        Broker broker;
        ASSERT_TRUE(broker.Start());
        Process daemon;
        ASSERT_TRUE(daemon.Start(c.program));

        const std::string named = "cannot read " + root.Path(c.missing);
        EXPECT_TRUE(daemon.WaitForOutputLine(named, 20s)) << "the file is not named";
        // Start-up done (or the daemon ended): from here on a daemon that only
        // waits uses next to no processor time; a spinning one uses all of a
        // core.
        const long before = CpuTicks(daemon.Pid());
        std::this_thread::sleep_for(4s);
        const long after = CpuTicks(daemon.Pid());
        if (before >= 0 && after >= 0) {
            EXPECT_LT(after - before, ticks_per_second * 2)
                << "processor time over 4 s: " << (after - before) << " ticks";
        }
        const size_t output = daemon.Stdout().size() + daemon.Stderr().size();
        EXPECT_LT(output, 256u * 1024u) << "bytes of output";
        daemon.Stop();
    }
}

}  // namespace
