// The MQTT bring-up of the daemons that stand on the local broker, when it
// cannot succeed: no broker listening on the board's fixed port, or a
// configured topic that the client's topic check refuses. Each daemon either
// ends after its connect attempts (with its own status and line) or ends at
// once on the refused topic, without ever touching the broker; while it
// waits between attempts it neither spins nor floods its output.
//
// The Modbus gateway has no MQTT client and is not here.
//
// To cover a new daemon, add a row to kNoBroker and to kRefusedTopic.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Every daemon waits this long between two connect attempts.
constexpr auto kConnectPause = 5s;

// The line of the daemons that end from their main thread, and that of the
// pollers.
constexpr const char* kMainThreadLine =
    "Failure: Mosquitto_Initialization, So returning from Main thread";
constexpr const char* kPollerLine = "Error in Mqtt Initialization Main";

struct NoBrokerRow {
    const char* program;
    int attempts;      // connect attempts before the daemon gives up
    const char* host;  // the broker host it names in the failed connect's line
    int exit_code;     // its exit status after the last attempt
    const char* line;  // its last line
};

// A bring-up that failed is never a success: every daemon ends non-zero.
const NoBrokerRow kNoBroker[] = {
    {"Kestwin", 4, "127.0.0.1", 1, kMainThreadLine},
    {"Ravelle", 4, "localhost", 255, kMainThreadLine},
    {"Tamsel", 4, "127.0.0.1", 1, kMainThreadLine},
    {"Vendrik", 4, "127.0.0.1", 1, kMainThreadLine},
    {"Ovesta", 4, "127.0.0.1", 1, kMainThreadLine},
    {"Wendle", 4, "localhost", 1, kMainThreadLine},
    {"Dunmere", 4, "127.0.0.1", 1, kMainThreadLine},
    {"Lorrick", 6, "127.0.0.1", 255, kPollerLine},
    {"Swandel", 3, "127.0.0.1", 255, kPollerLine},
};

// The daemon's own kernel files: the digital service's GPIO control files.
void BoardFiles(const TempRoot& root) {
    ASSERT_TRUE(root.Write(board::kGpioExport, ""));
    ASSERT_TRUE(root.Write(board::kGpioUnexport, ""));
}

std::string BrokerLine(const NoBrokerRow& row) {
    return std::string("Broker ") + row.host + " port 1883 could not be reached";
}

// All daemons at once, each on its shipped configuration, in a network of
// their own where nothing listens on 1883.
TEST(MqttBringUp, NoBrokerEndsAfterTheConnectAttemptsWithTheDaemonsStatusAndLine) {
    std::string error;
    ASSERT_TRUE(EnterPrivateNetworkNamespace(&error)) << error;
    ASSERT_FALSE(CanConnectTcp("127.0.0.1", 1883));
    TempRoot root;
    BoardFiles(root);
    const long ticks_per_second = sysconf(_SC_CLK_TCK);

    const size_t n = std::size(kNoBroker);
    std::vector<Process> daemons(n);
    std::vector<Clock::time_point> started(n);
    for (size_t i = 0; i < n; ++i) {
        started[i] = Clock::now();
        ASSERT_TRUE(daemons[i].Start(kNoBroker[i].program)) << kNoBroker[i].program;
    }

    // Between the first and the second attempt a daemon only waits: next to
    // no processor time, where a spinning one would use a whole core for the
    // pause.
    std::vector<long> after_first(n, -1);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(kNoBroker[i].program);
        if (!daemons[i].WaitForOutputLine(BrokerLine(kNoBroker[i]))) {
            ADD_FAILURE() << "no failed connect named";
            continue;
        }
        after_first[i] = CpuTicks(daemons[i].Pid());
        EXPECT_GE(after_first[i], 0) << "ended right after its first attempt";
    }
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(kNoBroker[i].program);
        if (daemons[i].CountOutput(BrokerLine(kNoBroker[i])) == 0)
            continue;  // reported above
        EXPECT_TRUE(
            daemons[i].WaitForOutputLine(BrokerLine(kNoBroker[i]), kMustCome + kConnectPause, 2))
            << "no second attempt";
        const long after_second = CpuTicks(daemons[i].Pid());
        if (after_first[i] >= 0 && after_second >= 0) {
            EXPECT_LT(after_second - after_first[i], ticks_per_second * 2)
                << "processor time between two attempts: " << (after_second - after_first[i])
                << " ticks";
        }
    }

    // Each daemon's end is seen within one poll step of when it happens, all
    // of them watched together: one that skipped its pauses is caught however
    // long the others take.
    int most_attempts = 1;
    for (const NoBrokerRow& row : kNoBroker)
        most_attempts = std::max(most_attempts, row.attempts);
    const auto longest = kConnectPause * (most_attempts - 1);
    std::vector<Clock::time_point> ended(n, Clock::time_point::max());
    WaitUntil(
        [&] {
            bool all = true;
            for (size_t i = 0; i < n; ++i) {
                if (ended[i] == Clock::time_point::max()) {
                    if (daemons[i].Running())
                        all = false;
                    else
                        ended[i] = Clock::now();
                }
            }
            return all;
        },
        std::chrono::duration_cast<milliseconds>(longest + kMustCome));

    for (size_t i = 0; i < n; ++i) {
        const NoBrokerRow& row = kNoBroker[i];
        SCOPED_TRACE(row.program);
        const auto& status = daemons[i].Status();
        if (!status.has_value()) {
            ADD_FAILURE() << "still running after its attempts";
            continue;
        }
        EXPECT_EQ(*status, (ExitStatus{true, row.exit_code, 0})) << status->Describe();
        // The pauses cannot be shorter than written; a slow machine only
        // makes the run longer.
        const auto pauses = kConnectPause * (row.attempts - 1);
        EXPECT_GE(ended[i] - started[i], pauses) << "attempts without their pause";
        EXPECT_EQ(daemons[i].CountOutput(BrokerLine(row)), row.attempts);
        EXPECT_EQ(daemons[i].CountOutput("Failure: mosquitto_client_connect"), row.attempts);
        EXPECT_EQ(daemons[i].CountOutput(row.line), 1);
        EXPECT_EQ(daemons[i].CountOutput("Success: mosquitto_client_connect"), 0);
        EXPECT_LT(daemons[i].Stdout().size() + daemons[i].Stderr().size(), 256u * 1024u)
            << "bytes of output";
    }
}

struct RefusedTopicRow {
    const char* program;
    const char* file;   // the board file that names the topic
    const char* key;    // its key there
    const char* topic;  // the refused value
    const char* error;  // the client's line naming the refused topic
    const char* check;  // the daemon's line for the failed check
    int exit_code;
    const char* line;  // its last line
};

constexpr const char* kSubError = "Error: Invalid subscription topic '";
constexpr const char* kPubError = "Error: Invalid publish topic '";
constexpr const char* kSubCheck = "Failure: mosquitto_client_topic_check:CLIENT_SUB";
constexpr const char* kPubCheck = "Failure: mosquitto_client_topic_check:CLIENT_PUB";
// The scheduler and the SNMP poller check only their subscriptions and say
// so without naming the mode.
constexpr const char* kCheck = "Failure: mosquitto_client_topic_check\n";

// The alarm trigger subscribes to nothing and sets its publish topic only
// when it publishes: its bring-up checks no configured topic.
const RefusedTopicRow kRefusedTopic[] = {
    {"Kestwin", "/root/KestwinAppComponent/etc/Config/KestwinAppTopics.cfg", "SubscribeTopic1",
     "IOCard1/#/C/AppDataReq", kSubError, kSubCheck, 1, kMainThreadLine},
    {"Ravelle", "/root/RavelleAppComponent/etc/Config/RavelleTopics.cfg", "SubscribeTopic1",
     "IOCard1/#/EREQ/Command", kSubError, kSubCheck, 255, kMainThreadLine},
    {"Tamsel", "/root/TamselAppComponent/etc/Config/TamselAppTopics.cfg", "SubscribeTopic1",
     "IOCard1/K736/C/AppDataReq#", kSubError, kSubCheck, 1, kMainThreadLine},
    {"Vendrik", "/root/CorvaneAppComponent/etc/Config/CorvaneMqtt.cfg", "SubscribeTopic1",
     "IOCard1/K736/A+/AIOData", kSubError, kCheck, 1, kMainThreadLine},
    {"Ovesta", "/root/OvestaAppComponent/etc/Config/OvestaAppTopics.cfg", "SubscribeTopic1",
     "IOCard1/#/C/AppDataReq", kSubError, kSubCheck, 1, kMainThreadLine},
    {"Wendle", "/root/WendleAppComponent/etc/Config/WendleAppTopics.cfg", "SubscribeTopic1",
     "IOCard1/#/D/DIOEvent", kSubError, kSubCheck, 1, kMainThreadLine},
    // The rule engine's publish check looks at the topic every command goes to.
    {"Wendle", "/root/WendleAppComponent/etc/Config/WendleAppTopics.cfg", "InternalCmdPublishTopic",
     "IOCard1/K736/IREQ/+", kPubError, kPubCheck, 1, kMainThreadLine},
    {"Wendle", "/root/WendleAppComponent/etc/Config/WendleAppTopics.cfg", "InternalCmdPublishTopic",
     "IOCard1/K736/#", kPubError, kPubCheck, 1, kMainThreadLine},
    {"Dunmere", "/root/DunmereComponent/etc/Config/SNMPMqtt.cfg", "SubscribeTopic1",
     "IOCard1/#/E/AppDataMultiReqSNMP", kSubError, kCheck, 1, kMainThreadLine},
    {"Lorrick", "/root/LorrickComponent/etc/Config/LorrickMqttConfig.cfg", "PellmarSubTopic1",
     "IOCard1/#/E/AppDataMultiReqRS232", kSubError, kSubCheck, 255, kPollerLine},
};

// With a broker that would accept it, the daemon still ends at once: the
// refused topic stops the bring-up before any connect.
TEST(MqttBringUp, RefusedTopicEndsBeforeAnyConnectWithTheDaemonsStatusAndLine) {
    Broker broker;
    ASSERT_TRUE(broker.Start());
    for (const RefusedTopicRow& row : kRefusedTopic) {
        SCOPED_TRACE(std::string(row.program) + " with " + row.key + " = " + row.topic);
        TempRoot root;
        BoardFiles(root);
        ASSERT_EQ(root.SetConfigValue(row.file, row.key, std::string("\"") + row.topic + "\""), 1);
        Process daemon;
        ASSERT_TRUE(daemon.Start(row.program));
        const auto status = daemon.WaitForExit();
        if (!status.has_value()) {
            ADD_FAILURE() << "still running with the refused topic";
            daemon.Stop();
            continue;
        }
        EXPECT_EQ(*status, (ExitStatus{true, row.exit_code, 0})) << status->Describe();
        EXPECT_EQ(daemon.CountOutput(std::string(row.error) + row.topic + "'"), 1)
            << "the refused topic is not named";
        EXPECT_EQ(daemon.CountOutput(row.check), 1);
        EXPECT_EQ(daemon.CountOutput(row.line), 1);
        EXPECT_EQ(daemon.CountOutput("mosquitto_client_connect"), 0) << "connected all the same";
        EXPECT_EQ(daemon.CountOutput("could not be reached"), 0);
    }
}

}  // namespace
