// What the digital I/O service's integration tests share: a root tree with
// the GPIO lines of the shipped configuration as plain files, a broker, a
// capture client on every local topic, and the daemon started and waited for.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/gwtest.h"

namespace kestwin {

using namespace gwtest;

inline constexpr const char* kConfigDir = "/root/KestwinAppComponent/etc/Config/";
inline constexpr const char* kParameters =
    "/root/KestwinAppComponent/etc/Config/KestwinAppConfigParameters.cfg";
inline constexpr const char* kInputs = "/root/KestwinAppComponent/etc/Config/KestwinAppConfig.cfg";
inline constexpr const char* kGeneric =
    "/root/KestwinAppComponent/etc/Config/KestwinAppGeneric.cfg";
inline constexpr const char* kOutputs =
    "/root/KestwinAppComponent/etc/Config/WispenAppConfigParameters.cfg";
inline constexpr const char* kStatus = "/root/KestwinAppComponent/etc/Config/DIOStatus.txt";

// Topics of the shipped KestwinAppTopics.cfg.
inline constexpr const char* kAppDataReq = "IOCard1/K736/C/AppDataReq";
inline constexpr const char* kEreqControl = "IOCard1/K736/EREQ/DIOControlData";
inline constexpr const char* kEreqRequest = "IOCard1/K736/EREQ/DIORequest";
inline constexpr const char* kIreqRequest = "IOCard1/K736/IREQ/DIORequest";
inline constexpr const char* kDIOData = "IOCard1/K736/D/DIOData";
inline constexpr const char* kDIOEvent = "IOCard1/K736/D/DIOEvent";
inline constexpr const char* kEventRecord = "IOCard1/K736/D/DIEventCompleteRecord";
inline constexpr const char* kEreqReply = "IOCard1/K736/EREQ/DIORequestReply";
inline constexpr const char* kIreqReply = "IOCard1/K736/IREQ/DIORequestReply";
inline constexpr int kSubscribeTopics = 6;

// GPIO numbers of inputs 1-4 and relays 1-4 in the shipped configuration.
inline unsigned InputPin(int n) {
    return 99u + static_cast<unsigned>(n);
}
inline unsigned RelayPin(int n) {
    return 109u + static_cast<unsigned>(n);
}
inline std::string ValuePath(unsigned gpio) {
    return "/sys/class/gpio/gpio" + std::to_string(gpio) + "/value";
}

// A day-first stamp "dd/mm/yyyy hh:mm:ss" with its quotes.
inline const char* kStampPattern = "\"[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\"";

class KestwinRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(RequireProgram("Kestwin"));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe("IOCard1/#", 1));
        for (int n = 1; n <= 4; ++n) {
            // Inputs at rest: active high and read '1', so inactive after the inversion.
            ASSERT_TRUE(root.Write(GpioDir(InputPin(n)) + "direction", "in\n"));
            ASSERT_TRUE(SetInput(n, '1'));
            ASSERT_TRUE(root.Write(GpioDir(RelayPin(n)) + "direction", "out\n"));
            ASSERT_TRUE(root.Write(ValuePath(RelayPin(n)), "0\n"));
        }
        ASSERT_TRUE(root.Write("/sys/class/gpio/export", ""));
        ASSERT_TRUE(root.Write("/sys/class/gpio/unexport", ""));
        Set(kGeneric, "InputReadProcessInterval", "100");
    }

    static std::string GpioDir(unsigned gpio) {
        return "/sys/class/gpio/gpio" + std::to_string(gpio) + "/";
    }
    bool SetInput(int n, char level) {
        return root.Write(ValuePath(InputPin(n)), std::string(1, level) + "\n");
    }
    std::string Relay(int n) { return root.Read(ValuePath(RelayPin(n))).value_or("<missing>"); }
    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }

    // Starts Kestwin and waits until the broker has acknowledged all its
    // subscriptions (it prints no line of its own for them).
    void Start(Process& p) {
        const int before = CountOccurrences(broker.Log(), "Sending SUBACK to MosqDorrin");
        ASSERT_TRUE(p.Start("Kestwin"));
        ASSERT_TRUE(WaitUntil([&] {
            return !p.Running() || CountOccurrences(broker.Log(), "Sending SUBACK to MosqDorrin") >=
                                       before + kSubscribeTopics;
        })) << broker.Log();
        ASSERT_TRUE(p.Running());
        // The input loop starts after the start-up's pause that follows the connect.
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

    TempRoot root;
    Broker broker;
    MqttCapture cap;
    Process kestwin;
};

}  // namespace kestwin
