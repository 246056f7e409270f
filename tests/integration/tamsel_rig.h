// What the analog input service's integration tests share: a root tree whose
// /dev/i2c-1 is a scenario file of the simulated converter, a broker, a
// capture client on every local topic, and the daemon started and waited for.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/integration/io_service_rig.h"
#include "tests/support/gwtest.h"

namespace tamsel {

// The service's names for the board's paths and the topics of its shipped
// TamselAppTopics.cfg.
inline constexpr const char* kWeb = gwtest::board::kTamselWebCfg;
inline constexpr const char* kApp = gwtest::board::kTamselAppCfg;
inline constexpr const char* kGeneric = gwtest::board::kTamselGenericCfg;
inline constexpr const char* kDevice = gwtest::board::kI2cDevice;
inline constexpr const char* kLog = gwtest::board::kTamselLog;

inline constexpr const char* kAppDataReq = gwtest::topic::kAppDataReq;
inline constexpr const char* kEreqControl = gwtest::topic::kEreqAIOControlData;
inline constexpr const char* kIreqControl = gwtest::topic::kIreqAIOControlData;
inline constexpr const char* kEreqRequest = gwtest::topic::kEreqAIORequest;
inline constexpr const char* kIreqRequest = gwtest::topic::kIreqAIORequest;
inline constexpr const char* kAIOData = gwtest::topic::kAIOData;
inline constexpr const char* kEreqData = gwtest::topic::kEreqAIOData;
inline constexpr const char* kIreqData = gwtest::topic::kIreqAIOData;
inline constexpr const char* kAIOAlarm = gwtest::topic::kAIOAlarm;
inline constexpr const char* kAIOEvent = gwtest::topic::kAIOEvent;
inline constexpr const char* kHealth = gwtest::topic::kHealthEvent;
inline constexpr const char* kEreqReply = gwtest::topic::kEreqAIORequestReply;
inline constexpr const char* kIreqReply = gwtest::topic::kIreqAIORequestReply;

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

class TamselRig : public iosvctest::IoServiceRig {
  protected:
    TamselRig() : IoServiceRig("Tamsel") {}

    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(gwtest::RequireProgram("Tamsel"));
        // Input 1: 4.5 mA through 100 ohms; input 2: 1.5 V.
        ASSERT_TRUE(SetInputs("0.45", "1.5"));
        Set(kGeneric, "IOReadProcessInterval", "50");
        for (const char* key : {"AInput1SamplingRate", "AInput2SamplingRate"}) {
            Set(kApp, key, "7");
        }
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(gwtest::topic::kAllLocal, 1));
    }

    bool SetInputs(const std::string& ain01, const std::string& ain23,
                   const std::string& fault = "none") {
        return root.Write(kDevice, Scenario(ain01, ain23, fault));
    }
    // Asks for a record with request id `id` and returns it.
    std::string Record(int id) {
        if (!Publish(kAppDataReq, "<,1," + std::to_string(id) + ",>")) {
            return "<not sent>";
        }
        const std::string tag = ",0," + std::to_string(id) + ",";
        auto m = cap.WaitForMatch(kAIOData, [&](const gwtest::MqttMessage& msg) {
            return msg.payload.find(tag) != std::string::npos;
        });
        return m ? m->payload : std::string("<none>");
    }
    // Asks for records until one carries `values` (the converter's inputs
    // have reached the daemon); the record, or "<none>".
    std::string RecordWith(const std::string& values) {
        std::string last = "<none>";
        gwtest::WaitUntil([&] {
            last = Record(++request_id_);
            return last.find("\"" + values + "\"") != std::string::npos;
        });
        return last;
    }

    gwtest::Process tamsel;
    int request_id_ = 100;
};

}  // namespace tamsel
