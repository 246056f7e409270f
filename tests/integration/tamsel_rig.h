// What the analog input service's integration tests share: a root tree whose
// /dev/i2c-1 is a scenario file of the simulated converter, a broker, a
// capture client on every local topic, and the daemon started and waited for.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/gwtest.h"

namespace tamsel {

using namespace gwtest;

inline constexpr const char* kWeb = "/root/TamselAppComponent/etc/Config/TamselAppWebConfig.cfg";
inline constexpr const char* kApp = "/root/TamselAppComponent/etc/Config/TamselAppConfig.cfg";
inline constexpr const char* kGeneric = "/root/TamselAppComponent/etc/Config/TamselAppGeneric.cfg";
inline constexpr const char* kDevice = "/dev/i2c-1";

// Topics of the shipped TamselAppTopics.cfg.
inline constexpr const char* kAppDataReq = "IOCard1/K736/C/AppDataReq";
inline constexpr const char* kEreqControl = "IOCard1/K736/EREQ/AIOControlData";
inline constexpr const char* kIreqControl = "IOCard1/K736/IREQ/AIOControlData";
inline constexpr const char* kEreqRequest = "IOCard1/K736/EREQ/AIORequest";
inline constexpr const char* kIreqRequest = "IOCard1/K736/IREQ/AIORequest";
inline constexpr const char* kAIOData = "IOCard1/K736/A/AIOData";
inline constexpr const char* kEreqData = "IOCard1/K736/EREQ/AIOData";
inline constexpr const char* kIreqData = "IOCard1/K736/IREQ/AIOData";
inline constexpr const char* kAIOAlarm = "IOCard1/K736/A/AIOAlarm";
inline constexpr const char* kAIOEvent = "IOCard1/K736/A/AIOEvent";
inline constexpr const char* kHealth = "IOCard1/K736/C/HealthEvent";
inline constexpr const char* kEreqReply = "IOCard1/K736/EREQ/AIORequestReply";
inline constexpr const char* kIreqReply = "IOCard1/K736/IREQ/AIORequestReply";
inline constexpr int kSubscribeTopics = 5;

// Matches `payload` against `pattern` with each time stamp written as @.
inline bool Matches(const std::string& payload, const std::string& pattern) {
    std::string re;
    for (char c : pattern) {
        if (c == '@') {
            re += "\"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\"";
        } else if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            re += std::string("\\") + c;
        } else {
            re += c;
        }
    }
    return std::regex_match(payload, std::regex(re));
}

// The simulated converter's inputs: AIN0-AIN1 (input 1) and AIN2-AIN3
// (input 2) in volts, and a fault ("none", "open", "write", "read").
inline std::string Scenario(const std::string& ain01, const std::string& ain23,
                            const std::string& fault = "none") {
    return "chip = ADS1015\nain01 = " + ain01 + "\nain23 = " + ain23 + "\nfault = " + fault + "\n";
}

class TamselRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(RequireProgram("Tamsel"));
        // Input 1: 4.5 mA through 100 ohms; input 2: 1.5 V.
        ASSERT_TRUE(SetInputs("0.45", "1.5"));
        Set(kGeneric, "IOReadProcessInterval", "50");
        for (const char* key : {"AInput1SamplingRate", "AInput2SamplingRate"}) {
            Set(kApp, key, "7");
        }
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe("IOCard1/#", 1));
    }

    bool SetInputs(const std::string& ain01, const std::string& ain23,
                   const std::string& fault = "none") {
        return root.Write(kDevice, Scenario(ain01, ain23, fault));
    }
    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }

    // Starts Tamsel and waits until the broker has acknowledged all its
    // subscriptions and the sampling loop runs.
    void Start(Process& p) {
        const int before = CountOccurrences(broker.Log(), "Sending SUBACK to Tamsel");
        ASSERT_TRUE(p.Start("Tamsel"));
        ASSERT_TRUE(WaitUntil([&] {
            return !p.Running() || CountOccurrences(broker.Log(), "Sending SUBACK to Tamsel") >=
                                       before + kSubscribeTopics;
        })) << broker.Log();
        ASSERT_TRUE(p.Running());
        ASSERT_TRUE(p.WaitForOutputLine("Sucesss: Mosquitto_Initialization"));
        ASSERT_TRUE(p.WaitForOutputLine("Current System TimeStamp = "));
    }

    bool Publish(const std::string& topic, const std::string& payload) {
        return cap.Publish(topic, payload, 1);
    }
    // The payload of the next message on `topic`, or "<none>".
    std::string Next(const std::string& topic) {
        auto m = cap.WaitFor(topic);
        return m ? m->payload : std::string("<none>");
    }
    // Asks for a record with request id `id` and returns it.
    std::string Record(int id) {
        if (!Publish(kAppDataReq, "<,1," + std::to_string(id) + ",>")) {
            return "<not sent>";
        }
        const std::string tag = ",0," + std::to_string(id) + ",";
        auto m = cap.WaitForMatch(kAIOData, [&](const MqttMessage& msg) {
            return msg.payload.find(tag) != std::string::npos;
        });
        return m ? m->payload : std::string("<none>");
    }
    // Asks for records until one carries `values` (the converter's inputs
    // have reached the daemon); the record, or "<none>".
    std::string RecordWith(const std::string& values) {
        std::string last = "<none>";
        WaitUntil([&] {
            last = Record(++request_id_);
            return last.find("\"" + values + "\"") != std::string::npos;
        });
        return last;
    }

    TempRoot root;
    Broker broker;
    MqttCapture cap;
    Process tamsel;
    int request_id_ = 100;
};

}  // namespace tamsel
