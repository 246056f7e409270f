// The collector's rig: a board root with the shipped configuration, a real
// broker, a client that captures the DbPackets and acknowledgements the
// collector and the forwarders exchange, and the board files the collector
// reads (network status, modem details, the data disk, GPIO 42's value).
// Send passes are kept short (the send thread adds 1000 ms to each).
#pragma once

#include <gtest/gtest.h>

#include "tests/support/gwtest.h"

namespace gwtest {

class CorvaneRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(RequireProgram("Corvane"));
        ASSERT_TRUE(RequireProgram("sqlite3"));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(topic::kDbPacketsAndAcks, 1));
        ASSERT_TRUE(root.Write(board::kNetworkStatus, "1\n"));
        ASSERT_TRUE(root.Write(board::kModemAnalytics, "Operator A,LTE,x,-71,-95,12,3\n"));
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        ASSERT_TRUE(root.Write(board::kGpio42Value, "0\n"));
        ASSERT_EQ(
            root.SetConfigValue(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100"), 1);
    }

    TempRoot root;
    Broker broker;
    MqttCapture cap;
    Process corvane;
};

}  // namespace gwtest
