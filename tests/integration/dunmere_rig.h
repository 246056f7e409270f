// What the SNMP poller's integration tests share: a root tree with the
// shipped configuration, a broker, a capture client, a real snmpd on
// 127.0.0.1:16161 with fixed values, and Dunmere started and waited for.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/gwtest.h"
#include "tests/support/snmpd.h"

namespace dunmere {

// The poller's names for the board's paths and topics.
inline constexpr const char* kParameters = gwtest::board::kDunmereParametersCfg;
inline constexpr const char* kGeneric = gwtest::board::kDunmereGenericCfg;
inline constexpr const char* kLog = gwtest::board::kDunmereLog;
inline constexpr const char* kRequest = gwtest::topic::kAppDataMultiReqSNMP;
inline constexpr const char* kDataRequest = gwtest::topic::kIreqSNMPDataRequest;
inline constexpr const char* kAlarmRequest = gwtest::topic::kAppDataMultiReqAlarmSNMP;
inline constexpr const char* kRecords = gwtest::topic::kSNMPData;
inline constexpr const char* kDataRecords = gwtest::topic::kIreqSNMPData;
inline constexpr const char* kAlarmRecords = gwtest::topic::kSNMPAlarmData;
inline constexpr const char* kCommunity = "n0tPublic7";
inline constexpr int kAgentPort = 16161;
// The snmpget recorder's directory (put first in PATH) and its record of runs.
inline constexpr const char* kWrapperDir = "/wrapbin";
inline constexpr const char* kSnmpgetRuns = "/tmp/snmpget-arguments.txt";

// The record with its time stamp (field 15) replaced by "<time>".
inline std::string MaskTime(const std::string& record) {
    static const std::regex stamp(
        "\"\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\",(\"00\",\"00:00:00\")$");
    return std::regex_replace(record, stamp, "\"<time>\",$1");
}

class DunmereRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(gwtest::RequireProgram("Dunmere"));
        ASSERT_TRUE(gwtest::RequireProgram("snmpd"));
        ASSERT_TRUE(gwtest::RequireProgram("snmpget"));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(agent.Start(kAgentPort, kCommunity,
                                {{".1.3.6.1.4.1.99999.1.0", "integer", "42"},
                                 {".1.3.6.1.4.1.99999.2.0", "unsigned", "230"},
                                 {".1.3.6.1.4.1.99999.3.0", "octet_str", "\"hello, world\""},
                                 {".1.3.6.1.4.1.99999.4.0", "integer", "-5"},
                                 {".1.3.6.1.4.1.99999.5.0", "timeticks", "100"}}));
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(gwtest::topic::kAllLocal, 2));
        Set(kGeneric, "ReadCommunity", std::string("\"") + kCommunity + "\"");
        Set(kParameters, "SNMP1NoofParameters", "4");
        Set(kParameters, "SNMP1Parameter_4", "\".1.3.6.1.4.1.99999.4\"");
    }

    void TearDown() override {
        const std::string err = dunmere.Stderr();
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
    }

    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }

    // Puts a wrapper named snmpget first in the PATH of `options`: it
    // appends each run's arguments to kSnmpgetRuns, one per line and "--"
    // after the last, then runs the real snmpget with them.
    void RecordSnmpget(gwtest::Process::Options& options) {
        const std::string real = gwtest::FindProgram("snmpget");
        ASSERT_FALSE(real.empty());
        ASSERT_TRUE(root.Write(std::string(kWrapperDir) + "/snmpget",
                               "#!/bin/sh\nprintf '%s\\n' \"$@\" '--' >> '" +
                                   root.Path(kSnmpgetRuns) + "'\nexec '" + real + "' \"$@\"\n",
                               0755));
        ASSERT_TRUE(root.Write(kSnmpgetRuns, ""));
        options.env["PATH"] = root.Path(kWrapperDir) + ":" + getenv("PATH");
    }

    // How many times snmpget ran since RecordSnmpget.
    int SnmpgetRuns() {
        return gwtest::CountOccurrences(root.Read(kSnmpgetRuns).value_or(""), "\n--\n");
    }

    // Starts Dunmere with the agent's client settings (and snmpget recorded
    // when `record_snmpget`) and waits until it is subscribed.
    void Start(gwtest::Process& p, bool record_snmpget = false) {
        gwtest::Process::Options options;
        options.env = agent.ClientEnvironment();
        if (record_snmpget)
            RecordSnmpget(options);
        ASSERT_TRUE(p.Start("Dunmere", {}, options));
        ASSERT_TRUE(gwtest::WaitReady(p));
    }

    std::string Next(const std::string& topic) {
        auto m = cap.WaitFor(topic);
        return m ? m->payload : std::string("<none>");
    }

    gwtest::TempRoot root;
    gwtest::Broker broker;
    gwtest::SnmpAgent agent;
    gwtest::MqttCapture cap;
    gwtest::Process dunmere;
};

}  // namespace dunmere
