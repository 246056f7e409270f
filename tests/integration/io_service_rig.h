// What the I/O services' rigs (digital I/O, analog input) share: a root tree,
// a broker, a capture client, and the service started and waited for. Each
// rig lays out its own files and topics in its SetUp.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/gwtest.h"

namespace iosvctest {

class IoServiceRig : public ::testing::Test {
  protected:
    explicit IoServiceRig(const char* program) : program_(program) {}

    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }

    // Starts the service and waits until it is subscribed and its loop runs.
    void Start(gwtest::Process& p) {
        ASSERT_TRUE(p.Start(program_));
        ASSERT_TRUE(gwtest::WaitReady(p, {nullptr, &broker}));
    }

    bool Publish(const std::string& topic, const std::string& payload) {
        return cap.Publish(topic, payload, 1);
    }

    // The payload of the next message on `topic`, or "<none>".
    std::string Next(const std::string& topic) {
        auto m = cap.WaitFor(topic);
        return m ? m->payload : std::string("<none>");
    }

    gwtest::TempRoot root;
    gwtest::Broker broker;
    gwtest::MqttCapture cap;

  private:
    const char* program_;
};

}  // namespace iosvctest
