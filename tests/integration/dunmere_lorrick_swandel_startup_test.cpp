// The SNMP poller (Dunmere), the RS232 poller (Lorrick) and the alarm trigger
// (Swandel) started with one of their files or loop settings missing: each
// names the file and where it looked for it, or the keys the file lacks with
// the file, and none of them holds a core or floods its output meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

const char* kDunmereMqtt = "/root/DunmereComponent/etc/Config/SNMPMqtt.cfg";
const char* kLorrickMqtt = "/root/LorrickComponent/etc/Config/LorrickMqttConfig.cfg";
const char* kSwandelMqtt = "/root/AlarmComponent/etc/Config/SwandelAppMqttConfig.cfg";

size_t OutputSize(const Process& p) {
    return p.Stdout().size() + p.Stderr().size();
}

class PollerStartUp : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(broker.Start());
    }

    // "<daemon>: cannot read <file below the root> (below GATEWAY_ROOT <root>)"
    std::string CannotRead(const char* daemon, const char* file) const {
        return std::string(daemon) + ": cannot read " + Where(file);
    }
    std::string Where(const char* file) const {
        return root.Path(file) + " (below GATEWAY_ROOT " + root.Dir() + ")";
    }

    // Takes the line setting `key` out of `file`.
    void DropKey(const char* file, const std::string& key) {
        const std::optional<std::string> text = root.Read(file);
        ASSERT_TRUE(text.has_value()) << file;
        const std::regex line("(^|\n)[ \t]*" + key + "[ \t]*[=:][^\n]*");
        const std::string without = std::regex_replace(*text, line, "$1");
        ASSERT_NE(without, *text) << key << " not in " << file;
        ASSERT_TRUE(root.Write(file, without));
    }

    TempRoot root;
    Broker broker;
};

TEST_F(PollerStartUp, AMissingFileOrLoopKeyIsNamedAndNeverSpins) {
    struct Case {
        const char* daemon;
        const char* file;  // taken away whole, or ...
        const char* key;   // ... only this key of it
        // Printed in this order (after the file or key has been named).
        std::vector<std::string> lines;
        // Running and up: the line it prints once it is; nullptr: it stops.
        const char* up;
    };
    const std::string keepalive = "Warning: Dunmere: KeepAlive is not set above 0 in ";
    const std::string loop_wait =
        "Warning: Lorrick: MainLoopWaitIntervalInMilliSeconds is not set above 0 in ";
    const Case cases[] = {
        {"Dunmere",
         kDunmereMqtt,
         nullptr,
         {CannotRead("Dunmere", kDunmereMqtt) + "; no request topic is subscribed",
          keepalive + Where(kDunmereMqtt) + ": the broker connection is kept alive with 60 s"},
         "Sucesss: Mosquitto_Initialization"},
        {"Dunmere",
         kDunmereMqtt,
         "KeepAlive",
         {"Dunmere: " + Where(kDunmereMqtt) + " has no KeepAlive; that setting stays empty or 0",
          keepalive + Where(kDunmereMqtt)},
         "Sucesss: Mosquitto_Initialization"},
        {"Dunmere",
         board::kDunmereGenericCfg,
         nullptr,
         {CannotRead("Dunmere", board::kDunmereGenericCfg)},
         "Sucesss: Mosquitto_Initialization"},
        {"Dunmere",
         board::kDunmereParametersCfg,
         nullptr,
         {CannotRead("Dunmere", board::kDunmereParametersCfg) + "; no SNMP device is polled"},
         "Sucesss: Mosquitto_Initialization"},
        {"Dunmere",
         board::kFixedPacketCfg,
         "Registerendmark",
         {"Dunmere: " + Where(board::kFixedPacketCfg) + " has no Registerendmark"},
         "Sucesss: Mosquitto_Initialization"},
        {"Lorrick",
         kLorrickMqtt,
         nullptr,
         {CannotRead("Lorrick", kLorrickMqtt) + "; the poller does not start"},
         nullptr},
        {"Lorrick",
         kLorrickMqtt,
         "MainLoopWaitIntervalInMilliSeconds",
         {"Lorrick: " + Where(kLorrickMqtt) + " has no MainLoopWaitIntervalInMilliSeconds",
          loop_wait + Where(kLorrickMqtt) + ": the loop pauses 100 ms"},
         "sSendParams.MqttTopics.i32_NumOfSubscribedTopics"},
        {"Lorrick",
         board::kRS232DevicesCfg,
         nullptr,
         {CannotRead("Lorrick", board::kRS232DevicesCfg) + "; the poller does not start"},
         nullptr},
        {"Lorrick",
         board::kDataSourcesCfg,
         nullptr,
         {CannotRead("Lorrick", board::kDataSourcesCfg)},
         nullptr},
        {"Swandel",
         kSwandelMqtt,
         nullptr,
         {CannotRead("Swandel", kSwandelMqtt) + "; the trigger does not start"},
         nullptr},
        {"Swandel",
         board::kSwandelGeneralCfg,
         nullptr,
         {CannotRead("Swandel", board::kSwandelGeneralCfg)},
         nullptr},
        {"Swandel",
         board::kSwandelGeneralCfg,
         "SleepRetries",
         {"Swandel: " + Where(board::kSwandelGeneralCfg) + " has no SleepRetries"},
         "Periodically calling time = "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.daemon) + " without " + (c.key != nullptr ? c.key : c.file));
        const std::optional<std::string> kept = root.Read(c.file);
        ASSERT_TRUE(kept.has_value()) << c.file;
        if (c.key != nullptr) {
            DropKey(c.file, c.key);
        } else {
            ASSERT_EQ(unlink(root.Path(c.file).c_str()), 0) << c.file;
        }
        Process p;
        ASSERT_TRUE(p.Start(c.daemon));
        for (const std::string& line : c.lines)
            EXPECT_TRUE(p.WaitForOutputLine(line)) << line;
        if (c.up == nullptr) {
            const std::optional<ExitStatus> end = p.WaitForExit();
            ASSERT_TRUE(end.has_value());
            EXPECT_FALSE(end->exited && end->code == 0) << end->Describe();
            EXPECT_LT(OutputSize(p), 64u * 1024) << p.Stdout();
        } else {
            ASSERT_TRUE(p.WaitForOutputLine(c.up));
            // Over two seconds of running it uses a small share of one core
            // and adds little to its output.
            const long ticks = CpuTicks(p.Pid());
            const size_t size = OutputSize(p);
            std::this_thread::sleep_for(2s);  // the share is measured over a span
            const long used = CpuTicks(p.Pid()) - ticks;
            EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 2) << used << " ticks in 2 s";
            EXPECT_LT(OutputSize(p) - size, 16u * 1024);
            EXPECT_TRUE(p.Running());
            p.Stop();
        }
        EXPECT_EQ(p.Stderr().find("runtime error:"), std::string::npos) << p.Stderr();
        EXPECT_EQ(p.Stderr().find("ERROR: AddressSanitizer"), std::string::npos) << p.Stderr();
        ASSERT_TRUE(root.Write(c.file, *kept));
    }
}

}  // namespace
