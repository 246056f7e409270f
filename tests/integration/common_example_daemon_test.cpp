// The common runtime in a running daemon: single instance, signal handling on
// the signal thread, log file and local MQTT client, against a real broker.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

class ExampleDaemonIt : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe("example/#", 1));
    }
    std::string Log() const { return root.Read("/tmp/Log/ExampleApp/ExampleLog.txt").value_or(""); }

    TempRoot root{false};
    Broker broker;
    MqttCapture cap;
    Process second;
    Process first;
};

TEST_F(ExampleDaemonIt, RunsOnceAnswersOverMqttAndEndsCleanlyOnSigterm) {
    ASSERT_TRUE(first.Start("example_daemon"));
    ASSERT_TRUE(first.WaitForOutputLine("There was no Daemon <"));
    ASSERT_TRUE(WaitReady(first));

    // A second copy finds the first alive and ends at once, status 0.
    ASSERT_TRUE(second.Start("example_daemon"));
    auto second_status = second.WaitForExit();
    ASSERT_TRUE(second_status.has_value());
    EXPECT_EQ(second_status->Describe(), "exit 0");
    EXPECT_TRUE(second.WaitForOutputLine("Client able to connect to Daemon <"));
    EXPECT_TRUE(first.Running());

    // The first copy's client receives and publishes.
    ASSERT_TRUE(cap.Publish("example/in", "ping%s", 1));
    auto answer = cap.WaitFor("example/out");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->payload, "got:ping%s");

    // SIGBUS sent with kill: reported, and the daemon goes on.
    ASSERT_TRUE(first.Signal(SIGBUS));
    ASSERT_TRUE(first.WaitForOutputLine("ExampleDaemon SIGBUS"));
    EXPECT_TRUE(
        WaitUntil([&] { return Log().find("ExampleDaemon: SIGBUS") != std::string::npos; }));
    ASSERT_TRUE(cap.Publish("example/in", "still there", 1));
    auto later = cap.WaitForMatch(
        "example/out", [](const MqttMessage& m) { return m.payload == "got:still there"; });
    EXPECT_TRUE(later.has_value());
    EXPECT_TRUE(first.Running());

    // SIGTERM: the daemon's texts, exit status 0; the lock path stays behind.
    ASSERT_TRUE(first.Signal(SIGTERM));
    auto status = first.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_EQ(first.CountOutput("ExampleDaemon SIGTERM"), 1);
    EXPECT_NE(Log().find("ExampleDaemon: SIGTERM"), std::string::npos);
    struct stat st;
    EXPECT_EQ(lstat(root.Path("/tmp/ExampleDaemon").c_str(), &st), 0);
}

TEST_F(ExampleDaemonIt, RestartAfterAKillRecoversTheLockPath) {
    ASSERT_TRUE(first.Start("example_daemon"));
    ASSERT_TRUE(first.WaitForOutputLine("There was no Daemon <"));
    ASSERT_TRUE(first.Signal(SIGKILL));
    ASSERT_TRUE(first.WaitForExit().has_value());

    ASSERT_TRUE(second.Start("example_daemon"));
    EXPECT_TRUE(second.WaitForOutputLine("Could not connect to socket, assuming daemon died."));
    EXPECT_TRUE(second.WaitForOutputLine("There was no Daemon <"));
    EXPECT_TRUE(second.Running());
}

}  // namespace
