// The meter poller's integration rig: a temporary root tree, a real broker,
// a capture client, line 1 on a socat pty pair with simulated RTU slaves 1
// and 2, a simulated Modbus TCP meter on 127.0.0.1:1502, and Pellmar itself.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/gwtest.h"
#include "tests/support/modbus_sim.h"

namespace pellmar_it {

// The poller's names for the board's paths and topics.
constexpr const char* kConfigDir = gwtest::board::kPellmarConfigDir;
constexpr const char* kFixedPacket = gwtest::board::kFixedPacketCfg;
constexpr const char* kMultiReqTopic = gwtest::topic::kAppDataMultiReq;
constexpr const char* kReadReqTopic = gwtest::topic::kReadRequest;
constexpr const char* kWriteReqTopic = gwtest::topic::kWriteRequest;
constexpr const char* kType0Topic = gwtest::topic::kEnergyMeterData;
constexpr const char* kType1Topic = gwtest::topic::kReadRequestData;
constexpr const char* kType2Topic = gwtest::topic::kEnergyMeterAlarmData;
constexpr const char* kAlarmPacketTopic = gwtest::topic::kAppDataMultiReqAlarm;
constexpr const char* kChangeTopic = gwtest::topic::kAlarmEventChange;

// One device of a test's device file.
struct TestMeter {
    int comm_type = 1;  // 1 RTU on line 1's serial port, 2 TCP on 127.0.0.1:<port>
    int slave = 1;
    int meter_id = 1;
    int port = 1502;
    std::vector<std::vector<int>> blocks;  // {start, count, function code}
    std::string extra;                     // alarm/event keys, written as given
};

// A device file for `meters` (line 1 keys when `line` is 1).
inline std::string DeviceFile(int line, const std::vector<TestMeter>& meters, int retries = 2) {
    std::string f;
    const std::string n = std::to_string(meters.size());
    f += "NoOfDevices = " + n + ";\n";
    f += std::string(line == 1 ? "NoOfEMetersInLine1" : "NoOfEMetersInLine2") + " = " + n + ";\n";
    f += "MaxNoOfRetries = " + std::to_string(retries) + ";\nSleepRetries = 1;\n";
    for (size_t i = 0; i < meters.size(); ++i) {
        const TestMeter& m = meters[i];
        const std::string k = "_" + std::to_string(i + 1);
        const bool rtu = m.comm_type == 1;
        f += "SerialPort" + k + " = \"" + (rtu ? gwtest::board::kSerialLine1 : "") + "\";\n";
        f += "CommIP" + k + " = \"" + (rtu ? "" : "127.0.0.1") + "\";\n";
        f +=
            "Model" + k + " = \"M" + std::to_string(i + 1) + "\";\nEnergyMeterType" + k + " = 1;\n";
        f += "CommType" + k + " = " + std::to_string(m.comm_type) + ";\n";
        f += "CommPort" + k + " = " + std::to_string(rtu ? 0 : m.port) + ";\nCommTimeout" + k +
             " = 1;\n";
        f += "MeterID" + k + " = " + std::to_string(m.meter_id) + ";\nInterfaceID" + k + " = " +
             std::to_string(line) + ";\n";
        f += "SlaveID" + k + " = " + std::to_string(m.slave) + ";\nBaudrate" + k +
             " = 9600;\nParity" + k + " = 0;\nDatabits" + k + " = 8;\nStopbits" + k + " = 1;\n";
        f += std::string(line == 1 ? "NoOfBlocks1" : "NoOfBlocks2") + k + " = " +
             std::to_string(m.blocks.size()) + ";\n";
        for (size_t b = 0; b < m.blocks.size(); ++b) {
            const std::string kb = k + "_" + std::to_string(b + 1);
            f += "StartRegister" + kb + " = " + std::to_string(m.blocks[b][0]) + ";\n";
            f += "NumberOfRegisters" + kb + " = " + std::to_string(m.blocks[b][1]) + ";\n";
            f += "FunctionalCode" + kb + " = " + std::to_string(m.blocks[b][2]) + ";\n";
        }
        f += m.extra;
    }
    return f;
}

// Checks that field 18 (the read time) of a record with the device id is a
// time stamp, and returns the record with it replaced by "<time>".
inline std::string MaskTime(const std::string& record) {
    static const std::regex stamp(
        "\"\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\",(-?\\d+,-?\\d+,\"00\",\"00:00:00\",)$");
    return std::regex_replace(record, stamp, "\"<time>\",$1");
}

class PellmarRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(pty.Start(root.Path(gwtest::board::kSerialLine1), root.Path("/dev/simHSL0")));
        rtu.Slave(1);
        rtu.Slave(2);
        ASSERT_TRUE(rtu.Start(pty.B()));
        ASSERT_TRUE(tcp.Start(1502));
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(gwtest::topic::kAllLocal, 2));
        // The collector owns DataSourcesConfig.cfg; the poller needs its three keys.
        const std::string sources = gwtest::board::kDataSourcesCfg;
        if (!root.Exists(sources)) {
            ASSERT_TRUE(root.Write(sources, "EMeterRS485Line1DataSourceEnable = 1;\n"));
        }
        root.SetConfigValue(sources, "EMeterRS485Line1DataSourcePerPublishInterval", "3600", true);
        root.SetConfigValue(sources, "SleepIntervalbetweensuccessiveEnergyMetersInMilliSec", "100",
                            true);
        // A short main-loop pause keeps the read request's pause short.
        ASSERT_EQ(root.SetConfigValue(gwtest::board::kPellmarMqttCfg,
                                      "MainLoopWaitIntervalInMilliSeconds", "50"),
                  1);
    }

    // The sanitizers of the test build report into the daemon's standard error.
    void TearDown() override {
        const std::string err = pellmar.Stderr();
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
    }

    void WriteDevices(const std::vector<TestMeter>& line1, const std::vector<TestMeter>& line2 = {},
                      int retries = 2) {
        ASSERT_TRUE(root.Write(gwtest::board::kLine1DevicesCfg, DeviceFile(1, line1, retries)));
        ASSERT_TRUE(root.Write(gwtest::board::kLine2DevicesCfg, DeviceFile(2, line2, retries)));
    }

    void SetFixed(const std::string& key, const std::string& value) {
        ASSERT_GE(root.SetConfigValue(kFixedPacket, key, value), 1) << key;
    }

    // Starts Pellmar and waits until it has subscribed its request topics.
    void StartPellmar(gwtest::Process& p) {
        ASSERT_TRUE(p.Start("Pellmar"));
        ASSERT_TRUE(gwtest::WaitReady(p, {&cap}));
    }

    gwtest::TempRoot root;
    gwtest::Broker broker;
    gwtest::MqttCapture cap;
    gwtest::PtyPair pty;
    gwtest::ModbusRtuSim rtu;
    gwtest::ModbusTcpSim tcp;
    gwtest::Process pellmar;
};

}  // namespace pellmar_it
