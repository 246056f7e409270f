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

using namespace gwtest;

inline constexpr const char* kGeneral = "/root/AlarmComponent/etc/Config/GeneralConfig.cfg";
inline constexpr const char* kChangeTopic = "IOCard1/K736/E/RegisterChange";
inline constexpr const char* kLog = "/tmp/Log/SwandelApp/SwandelLogrotateLog.txt";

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
        ASSERT_TRUE(RequireProgram("Swandel"));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(pty.Start(root.Path(board::kSerialLine1), root.Path("/dev/simHSL0")));
        rtu.Slave(1);
        rtu.Slave(2);
        ASSERT_TRUE(rtu.Start(pty.B()));
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe("IOCard1/#", 2));
        ASSERT_TRUE(root.Write(board::kLine1DevicesCfg, LineFile(1)));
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
    void Start(Process& p) {
        ASSERT_TRUE(p.Start("Swandel"));
        ASSERT_TRUE(p.WaitForOutputLine("Periodically calling time = "));
    }

    // Waits until slave 1 has been asked `more` more times than now.
    bool WaitPolls(size_t more) {
        const size_t target = rtu.Slave(1).RequestCount() + more;
        return WaitUntil([&] { return rtu.Slave(1).RequestCount() >= target; });
    }

    TempRoot root;
    Broker broker;
    MqttCapture cap;
    PtyPair pty;
    ModbusRtuSim rtu;
    Process swandel;
};

}  // namespace swandel
