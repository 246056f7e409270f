// What the alarm trigger's integration tests share: a root tree with the
// shipped configuration, a broker, a capture client, RS485 line 1 on a socat
// pty pair served by simulated RTU slaves 1 and 2, a device file with both
// slaves on the line, and a poll period of one second.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/integration/pellmar_rig.h"
#include "tests/support/gwtest.h"
#include "tests/support/modbus_sim.h"

namespace swandel {

// The trigger's names for the board's paths and topics.
inline constexpr const char* kGeneral = gwtest::board::kSwandelGeneralCfg;
inline constexpr const char* kLog = gwtest::board::kSwandelLog;
inline constexpr const char* kChangeTopic = gwtest::topic::kRegisterChange;

// Line 1 with RTU slaves 1 and 2 (meter ids 1 and 2), one block of two
// holding registers each for the meter poller, and the trigger's block
// (protocol address 0, function code 3) of each device.
inline std::string LineFile(int retries) {
    std::vector<pellmar_it::TestMeter> meters(2);
    for (int i = 0; i < 2; ++i) {
        meters[i].slave = i + 1;
        meters[i].meter_id = i + 1;
        meters[i].blocks = {{40001, 2, 3}};
        meters[i].extra = "StartRegister_" + std::to_string(i + 1) + " = 0;\nFunctionalCode_" +
                          std::to_string(i + 1) + " = 3;\n";
    }
    return pellmar_it::DeviceFile(1, meters, retries);
}

class SwandelRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(gwtest::RequireProgram("Swandel"));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(pty.Start(root.Path(gwtest::board::kSerialLine1),
                              root.Path(gwtest::board::kSerialLine1Device)));
        rtu.Slave(1);
        rtu.Slave(2);
        ASSERT_TRUE(rtu.Start(pty.B()));
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(gwtest::topic::kAllLocal, 2));
        ASSERT_TRUE(root.Write(gwtest::board::kLine1DevicesCfg, LineFile(1)));
        Set(kGeneral, "PollPeriodInSeconds", "1");
        Set(kGeneral, "SleepRetries", "0");
    }

    void TearDown() override {
        const std::string err = swandel.Stderr();
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
    }

    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }

    // Starts Swandel and waits for its first poll (it subscribes nothing).
    void Start(gwtest::Process& p) {
        ASSERT_TRUE(p.Start("Swandel"));
        ASSERT_TRUE(gwtest::WaitReady(p));
    }

    // Waits until slave 1 has been asked `more` more times than now.
    bool WaitPolls(size_t more) {
        const size_t target = rtu.Slave(1).RequestCount() + more;
        return gwtest::WaitUntil([&] { return rtu.Slave(1).RequestCount() >= target; });
    }

    gwtest::TempRoot root;
    gwtest::Broker broker;
    gwtest::MqttCapture cap;
    gwtest::PtyPair pty;
    gwtest::ModbusRtuSim rtu;
    gwtest::Process swandel;
};

}  // namespace swandel
