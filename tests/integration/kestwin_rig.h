// What the digital I/O service's integration tests share: a root tree with
// the GPIO lines of the shipped configuration as plain files, a broker, a
// capture client on every local topic, and the daemon started and waited for.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/integration/io_service_rig.h"
#include "tests/support/gwtest.h"

namespace kestwin {

// The service's names for the board's paths and the topics of its shipped
// KestwinAppTopics.cfg.
inline constexpr const char* kParameters = gwtest::board::kKestwinParametersCfg;
inline constexpr const char* kInputs = gwtest::board::kKestwinCfg;
inline constexpr const char* kGeneric = gwtest::board::kKestwinGenericCfg;
inline constexpr const char* kOutputs = gwtest::board::kKestwinOutputsCfg;
inline constexpr const char* kStatus = gwtest::board::kKestwinStatus;

inline constexpr const char* kAppDataReq = gwtest::topic::kAppDataReq;
inline constexpr const char* kEreqControl = gwtest::topic::kEreqDIOControlData;
inline constexpr const char* kEreqRequest = gwtest::topic::kEreqDIORequest;
inline constexpr const char* kIreqRequest = gwtest::topic::kIreqDIORequest;
inline constexpr const char* kDIOData = gwtest::topic::kDIOData;
inline constexpr const char* kDIOEvent = gwtest::topic::kDIOEvent;
inline constexpr const char* kEventRecord = gwtest::topic::kDIEventCompleteRecord;
inline constexpr const char* kEreqReply = gwtest::topic::kEreqDIORequestReply;
inline constexpr const char* kIreqReply = gwtest::topic::kIreqDIORequestReply;

// GPIO numbers of inputs 1-4 and relays 1-4 in the shipped configuration.
inline unsigned InputPin(int n) {
    return 99u + static_cast<unsigned>(n);
}
inline unsigned RelayPin(int n) {
    return 109u + static_cast<unsigned>(n);
}
inline std::string ValuePath(unsigned gpio) {
    return gwtest::board::GpioDir(gpio) + "value";
}

// A day-first stamp "dd/mm/yyyy hh:mm:ss" with its quotes.
inline const char* kStampPattern = "\"[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\"";

class KestwinRig : public iosvctest::IoServiceRig {
  protected:
    KestwinRig() : IoServiceRig("Kestwin") {}

    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(gwtest::RequireProgram("Kestwin"));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(gwtest::topic::kAllLocal, 1));
        for (int n = 1; n <= 4; ++n) {
            // Inputs at rest: active high and read '1', so inactive after the inversion.
            ASSERT_TRUE(root.Write(gwtest::board::GpioDir(InputPin(n)) + "direction", "in\n"));
            ASSERT_TRUE(SetInput(n, '1'));
            ASSERT_TRUE(root.Write(gwtest::board::GpioDir(RelayPin(n)) + "direction", "out\n"));
            ASSERT_TRUE(root.Write(ValuePath(RelayPin(n)), "0\n"));
        }
        ASSERT_TRUE(root.Write(gwtest::board::kGpioExport, ""));
        ASSERT_TRUE(root.Write(gwtest::board::kGpioUnexport, ""));
        Set(kGeneric, "InputReadProcessInterval", "100");
    }

    bool SetInput(int n, char level) {
        return root.Write(ValuePath(InputPin(n)), std::string(1, level) + "\n");
    }
    std::string Relay(int n) { return root.Read(ValuePath(RelayPin(n))).value_or("<missing>"); }
    // Returns once a whole pass of the input loop has run after the call:
    // two requests answered one after the other (a pass answers the requests
    // that came before it took them, after it read the inputs).
    bool WholePassAfterNow() {
        for (int k = 0; k < 2; ++k) {
            const std::string id = std::to_string(++barrier_id_);
            if (!Publish(kIreqRequest, "<,1,1," + id + ",>"))
                return false;
            const std::string tag = "\"REQ" + id + "\"";
            if (!cap.WaitForMatch(kIreqReply, [&](const gwtest::MqttMessage& m) {
                    return m.payload.find(tag) != std::string::npos;
                }))
                return false;
        }
        return true;
    }

    gwtest::Process kestwin;
    int barrier_id_ = 900;
};

}  // namespace kestwin
