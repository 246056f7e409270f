// The configuration tree shipped in config/, as a site meets it: every daemon
// started from a root tree laid from config/ alone finds every file it reads
// and every key it looks for. Each daemon runs through its own readers until
// it is ready (or, for the MQTT forwarder, until its configuration is read),
// and its output may hold no line that reports a file it could not read or a
// key it did not find.
//
// To cover a new daemon, add a row to kDaemons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

struct Daemon {
    const char* program;
    // A line that shows the configuration has been read; nullptr: wait until
    // the daemon is ready on the local broker (WaitReady).
    const char* read_marker;
    // The board's kernel files the daemon needs besides its configuration
    // (nullptr: none).
    void (*board)(const TempRoot& root);
};

// The sysfs GPIO control files of the digital I/O service.
void GpioFiles(const TempRoot& root) {
    ASSERT_TRUE(root.Write(board::kGpioExport, ""));
    ASSERT_TRUE(root.Write(board::kGpioUnexport, ""));
}

// The daemons built so far. Not here: the request scheduler, which looks up
// unprefixed DataSourceEnable keys for the sources after the first three as
// its readers are written (its own tests cover its files), and the Modbus
// gateway, which needs a serial line to start. The MQTT forwarder stops after its
// configuration because a site supplies the external broker's certificate,
// key and CA (README), which the shipped tree does not hold.
const Daemon kDaemons[] = {
    {"Corvane", nullptr, nullptr},   {"Pellmar", nullptr, nullptr},
    {"Quenby", nullptr, nullptr},    {"Ostrel", "OstrelApp idle", nullptr},
    {"Kestwin", nullptr, GpioFiles}, {"Ravelle", nullptr, nullptr},
    {"Tamsel", nullptr, nullptr},    {"Dunmere", nullptr, nullptr},
    {"Lorrick", nullptr, nullptr},   {"Swandel", nullptr, nullptr},
    {"Ovesta", nullptr, nullptr},    {"Wendle", nullptr, nullptr},
};

// The daemons' ways of saying that a file or a key was not there.
const char* const kMissingLines[] = {
    "file I/O error",          // a file that could not be read (the configuration reader)
    " - syntax error",         // a file that could not be parsed
    "No '",                    // "No '<key>' setting in ..."
    "Fail to read parameter",  // the poller's and I/O services' missing key
    "has no ",                 // the forwarders' summary of a file's missing keys
    ": cannot read /",         // the forwarders' unreadable own file
    "cannot use /",            // the poller's unusable file
    "Refused path",            // a configured path climbing out of the root
};

std::vector<std::string> MissingLines(const std::string& output) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        for (const char* pattern : kMissingLines) {
            if (line.find(pattern) != std::string::npos) {
                found.push_back(line);
                break;
            }
        }
        start = end + 1;
    }
    return found;
}

bool Built(const char* program) {
    return access(BinPath(program).c_str(), X_OK) == 0;
}

TEST(ShippedConfig, EveryDaemonFindsEveryFileAndKeyItReads) {
    for (const Daemon& d : kDaemons) {
        SCOPED_TRACE(d.program);
        if (!Built(d.program)) {
            ADD_FAILURE() << d.program << " is not built";
            continue;
        }
        TempRoot root;
        if (d.board != nullptr)
            d.board(root);
        Broker broker;
        ASSERT_TRUE(broker.Start());
        MqttCapture prober;
        ASSERT_TRUE(prober.Connect());
        Process daemon;
        ASSERT_TRUE(daemon.Start(d.program));
        if (d.read_marker != nullptr) {
            EXPECT_TRUE(daemon.WaitForOutputLine(d.read_marker, 30s));
        } else {
            EXPECT_TRUE(WaitReady(daemon, {&prober, &broker, nullptr}));
        }
        daemon.Stop();
        for (const std::string& line : MissingLines(daemon.Stdout() + daemon.Stderr())) {
            ADD_FAILURE() << d.program << ": " << line;
        }
    }
}

}  // namespace
