// tarnlyd started with a file or a key missing: it names each file it cannot
// read with where it looked, and the keys a file lacks with their file; it
// ends with a failure when it cannot serve the line, and otherwise runs
// without spinning or flooding its output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/integration/tarnlyd_rig.h"

namespace {

using namespace gwtest;
using namespace tarnlyd;
using namespace std::chrono_literals;

// Builds both configuration files as text with chosen keys left out, then runs the daemon once per
// table row against them. Each row writes the files into the rig's root tree, may delete one,
// starts a new process and waits for the expected messages. It then checks either the exit status
// or, for a daemon that keeps running, its CPU time and how much it printed. The TCP server and
// the root tree are shared by the rows, so each row has to put both files back first.
constexpr int kPort = 15060;

// A settings file of `keys` (key, value as written) without those in `omit`.
std::string SettingsText(const std::vector<std::pair<std::string, std::string>>& keys,
                         const std::set<std::string>& omit) {
    // Values go in as written, so a string carries its own quotes: Parity with 0 becomes "Parity =
    // 0;". A name in `omit` that matches no key is ignored, and a misspelt one would leave the
    // file complete.
    std::string text;
    for (const auto& [key, value] : keys) {
        if (omit.count(key) == 0)
            text += key + " = " + value + ";\n";
    }
    return text;
}

std::string SerialText(const std::set<std::string>& omit) {
    return SettingsText({{"SerialPort", "\"/dev/ttyHSL0\""},
                         {"Baudrate", "9600"},
                         {"Parity", "0"},
                         {"Databits", "8"},
                         {"Stopbits", "1"}},
                        omit);
}

// LogLevel is 1 here and not 2, so the row that leaves it out can tell the reported fallback of 2
// from the usual setting. The suffix 1 on the client keys belongs to the single block that
// noOfClients announces.
std::string TcpText(const std::set<std::string>& omit) {
    return SettingsText({{"AdressFamily", "\"AF_INET\""},
                         {"NoOfRetries", "1"},
                         {"DelayBetweenConnectionRequest", "10"},
                         {"InactivityTimeout", "60"},
                         {"LogLevel", "1"},
                         {"noOfClients", "1"},
                         {"SlaveID1", "1"},
                         {"clientIP1", "\"127.0.0.1\""},
                         {"clientPort1", std::to_string(kPort)},
                         {"ResponseWaitTime1", "300"},
                         {"ConnectionTimeout1", "2"}},
                        omit);
}

using TarnlydStartup = TarnlydRig;

TEST_F(TarnlydStartup, NamesWhatIsMissingAndNeverSpins) {
    ModbusTcpModeServer server;
    ASSERT_TRUE(server.Start(kPort));
    // The messages are expected to give the full path inside the temporary root followed by the
    // root itself, so both are built at run time.
    const std::string below = " (below GATEWAY_ROOT " + root.Dir() + ")";
    const std::string serial_at = root.Path(kSerialCfg) + below;
    const std::string tcp_at = root.Path(kTcpCfg) + below;
    // `ends` also picks the branch below: a status text means waiting for the exit, nullptr means
    // measuring the running daemon.
    struct Case {
        const char* what;
        std::set<std::string> serial_omit;  // keys left out of SerialPortConfig.cfg
        std::set<std::string> tcp_omit;     // and of TcpPortConfig.cfg
        const char* remove;                 // or a file taken away
        std::vector<std::string> lines;
        const char* ends;  // how it ends; nullptr: it runs
    };
    const Case cases[] = {
        {"no serial file",
         {},
         {},
         kSerialCfg,
         {"tarnlyd: cannot read " + serial_at + "; the gateway ends: it has no serial line"},
         "exit 255"},
        {"no TCP file",
         {},
         {},
         kTcpCfg,
         {"tarnlyd: cannot read " + tcp_at +
          "; the gateway ends: it has no TCP server for any slave id"},
         "exit 255"},
        {"serial file without Baudrate",
         {"Baudrate"},
         {},
         nullptr,
         {"tarnlyd: " + serial_at + " has no Baudrate; that setting stays empty or 0",
          "tarnlyd: serial port /dev/ttyHSL0 could not be set up"},
         "exit 1"},
        {"serial file without SerialPort and Databits",
         {"SerialPort", "Databits"},
         {},
         nullptr,
         {"tarnlyd: " + serial_at + " has no SerialPort, Databits; those settings stay empty or 0"},
         "exit 1"},
        {"TCP file without noOfClients",
         {},
         {"noOfClients"},
         nullptr,
         {"tarnlyd: " + tcp_at + " has no noOfClients; that setting stays empty or 0",
          "tarnlyd: " + tcp_at + " configures no slave id with a TCP server; no query is answered"},
         nullptr},
        {"TCP file without SlaveID1",
         {},
         {"SlaveID1"},
         nullptr,
         {"tarnlyd: " + tcp_at +
              " has no SlaveID1; those settings stay empty or 0, and a client block without its "
              "SlaveID or clientPort serves no slave id",
          "configures no slave id with a TCP server"},
         nullptr},
        {"TCP file without NoOfRetries, LogLevel and ResponseWaitTime1",
         {},
         {"NoOfRetries", "LogLevel", "ResponseWaitTime1"},
         nullptr,
         {"tarnlyd: " + tcp_at +
              " has no NoOfRetries, ResponseWaitTime1; those settings stay "
              "empty or 0",
          "tarnlyd: " + tcp_at + " has no LogLevel; the log level stays 2"},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewriting both files undoes the previous row's omissions and deletion. It must come
        // before the unlink, which fails on a file that is not there.
        ASSERT_TRUE(root.Write(kSerialCfg, SerialText(c.serial_omit)));
        ASSERT_TRUE(root.Write(kTcpCfg, TcpText(c.tcp_omit)));
        if (c.remove != nullptr) {
            ASSERT_EQ(unlink(root.Path(c.remove).c_str()), 0);
        }
        Process p;
        ASSERT_TRUE(p.Start("tarnlyd"));
        // A missing message does not stop the row, so the other messages and the ending are still
        // checked.
        for (const std::string& line : c.lines)
            EXPECT_TRUE(p.WaitForOutputLine(line)) << line << "\n" << p.Stdout();
        if (c.ends != nullptr) {
            const auto status = p.WaitForExit();
            ASSERT_TRUE(status.has_value());
            EXPECT_EQ(status->Describe(), c.ends);
        } else {
            // Waiting until the line is set up keeps the start-up work out of the CPU measurement.
            ASSERT_TRUE(p.WaitForOutputLine("Parity   ="));
            // Over one second it uses a tenth of one core at most and prints
            // next to nothing.
            const long before = CpuTicks(p.Pid());
            std::this_thread::sleep_for(1s);  // the share is measured over a span
            const long used = CpuTicks(p.Pid()) - before;
            // At 100 ticks per second the limit is 10, so 9 ticks pass, while a busy loop would
            // use about 100.
            EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 10) << used << " ticks in 1 s";
            // A daemon that had ended would also use no CPU time, so the low count means something
            // only if it still runs.
            EXPECT_TRUE(p.Running());
            p.Stop();
        }
        // Checked for both branches, over the two streams together: a message repeated on each
        // pass of a loop would soon exceed it.
        EXPECT_LT(p.Stdout().size() + p.Stderr().size(), 4096u) << p.Stdout();
    }
}

}  // namespace
