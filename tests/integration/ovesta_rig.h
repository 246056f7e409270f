// What the temperature service's tests share: a root tree with 1-wire
// sensors as plain directories and files (<root>/velm/1wire/<id>/temperature)
// and the GPIO 40 files, a broker, a capture client on every local topic,
// and Ovesta started and waited for.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/integration/io_service_rig.h"
#include "tests/support/gwtest.h"

namespace ovesta {

// The service's names for the board's paths and the topics of its shipped
// OvestaAppTopics.cfg.
inline constexpr const char* kParameters = gwtest::board::kOvestaParametersCfg;
inline constexpr const char* kGeneric = "/root/OvestaAppComponent/etc/Config/OvestaAppGeneric.cfg";
inline constexpr const char* kLog = gwtest::board::kOvestaLog;

inline constexpr const char* kAppDataReq = gwtest::topic::kAppDataReq;
inline constexpr const char* kAlarmReq = gwtest::topic::kAppDataReqAlarm;
inline constexpr const char* kEreqRequest = gwtest::topic::kEreqTemperatureRequest;
inline constexpr const char* kEreqReply = gwtest::topic::kEreqTemperatureRequestReply;
inline constexpr const char* kTemperatureData = gwtest::topic::kTemperatureData;

// The shipped sensors.
inline constexpr const char* kSensor1 = "28.0000056A1B2C";
inline constexpr const char* kSensor2 = "28.0000056A1B2D";

inline std::string SensorDir(const std::string& id) {
    return gwtest::board::kOneWireDir + id;
}
inline std::string SensorFile(const std::string& id) {
    return gwtest::board::OneWireSensorFile(id);
}
// The files of the GPIO line that powers the 1-wire bus.
inline std::string PowerGpio(const char* file) {
    return gwtest::board::GpioDir(gwtest::board::kOneWirePowerGpio) + file;
}

// Starts Ovesta and waits until the broker has acknowledged its
// subscriptions (to its own client id) and it has ended its start-up pause.
inline void StartOvesta(gwtest::Process& p, const gwtest::Broker& broker) {
    ASSERT_TRUE(gwtest::RequireProgram("Ovesta"));
    ASSERT_TRUE(p.Start("Ovesta"));
    ASSERT_TRUE(gwtest::WaitReady(p, {nullptr, &broker})) << broker.Log();
}

class OvestaRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(gwtest::RequireProgram("Ovesta"));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(gwtest::topic::kAllLocal, 1));
        ASSERT_TRUE(root.Write(SensorFile(kSensor1), "21.5\n"));
        ASSERT_TRUE(root.Write(SensorFile(kSensor2), "  22.06"));
        ASSERT_TRUE(root.Write(PowerGpio("direction"), "in"));
        ASSERT_TRUE(root.Write(PowerGpio("value"), "1"));
    }

    void TearDown() override {
        const std::string err = ovesta.Stderr();
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
    }

    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }

    // A sensor that never answers: a FIFO in place of its file.
    bool HungSensor(const std::string& id) {
        return root.MakeDirs(SensorDir(id)) && mkfifo(root.Path(SensorFile(id)).c_str(), 0644) == 0;
    }

    void Start(gwtest::Process& p) { StartOvesta(p, broker); }

    std::string Next(const std::string& topic) {
        auto m = cap.WaitFor(topic);
        return m ? m->payload : std::string("<none>");
    }

    gwtest::TempRoot root;
    gwtest::Broker broker;
    gwtest::MqttCapture cap;
    gwtest::Process ovesta;
};

}  // namespace ovesta
