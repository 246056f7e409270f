// Commands on their whole road: a RELAY command through the command
// processor (Ravelle) and the digital I/O service (Kestwin) to the relay's
// GPIO value file; meter reads and writes through Ravelle and the meter
// poller (Pellmar) to a simulated meter; and a server's command relayed by
// the MQTT forwarder (Ostrel) from the TLS broker to Ravelle, with its
// response going back out.
#include "tests/integration/kestwin_rig.h"
#include "tests/integration/ostrel_rig.h"
#include "tests/integration/pellmar_rig.h"
#include "tests/integration/ravelle_rig.h"

namespace {

using namespace gwtest;

class RelayThroughKestwin : public kestwin::KestwinRig {
  protected:
    void SetUp() override {
        KestwinRig::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        Start(kestwin);
        ravelle::StartRavelle(ravelle_, broker);
    }
    Process ravelle_;
};

TEST_F(RelayThroughKestwin, RelayCommandSwitchesTheRelayOnAndBackOff) {
    ASSERT_EQ(Relay(2).find('0'), 0u);
    ASSERT_TRUE(Publish(ravelle::kEreqCommand, "<,5,RELAY-2-2-2,>"));
    EXPECT_TRUE(WaitUntil([&] { return Relay(2).find('1') == 0; })) << Relay(2);
    EXPECT_TRUE(ravelle::IsResponse(Next(ravelle::kEreqResponse), 0, "RELAY=SUCCESS"));
    EXPECT_TRUE(WaitUntil([&] { return Relay(2).find('0') == 0; })) << Relay(2);
    EXPECT_EQ(Relay(1).find('0'), 0u);
}

class MeterThroughPellmar : public pellmar_it::PellmarRig {
  protected:
    void SetUp() override {
        PellmarRig::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        WriteDevices({{1, 1, 1, 0, {{40001, 1, 3}}, ""}, {1, 2, 2, 0, {{40011, 3, 3}}, ""}});
        StartPellmar(pellmar);
        ravelle::StartRavelle(ravelle_, broker);
    }
    Process ravelle_;
};

TEST_F(MeterThroughPellmar, ServerReadGivesARecordAndServerWriteChangesTheMeter) {
    ModbusDevice& meter = rtu.Slave(2);
    meter.SetHolding(10, {0x0001, 0x0002, 0xABCD});
    cap.Clear();
    ASSERT_TRUE(cap.Publish(ravelle::kEreqCommand, "<,20,READRS485Data-1-2,>", 1));
    EXPECT_TRUE(
        ravelle::IsResponse(cap.WaitFor(ravelle::kEreqResponse).value_or(MqttMessage{}).payload, 20,
                            "READRS485Data=SUCCESS"));
    const auto record = cap.WaitFor(gwtest::topic::kReadRequestData);
    ASSERT_TRUE(record.has_value());
    // A type 1 record of meter 2 for request 20 with the meter's registers.
    EXPECT_EQ(record->payload.rfind("2,\"GW0001\",1,20,1,2,", 0), 0u) << record->payload;
    EXPECT_NE(record->payload.find("1-2-ABCD"), std::string::npos) << record->payload;

    ASSERT_TRUE(
        cap.Publish(ravelle::kEreqCommand, "<,21,WriteRS485Data-1-2-16-40021-2-#BEEF#12,>", 1));
    EXPECT_TRUE(
        ravelle::IsResponse(cap.WaitFor(ravelle::kEreqResponse).value_or(MqttMessage{}).payload, 21,
                            "WRITERS485Data=SUCCESS"));
    EXPECT_TRUE(WaitUntil([&] { return meter.Holding(20) == 0xBEEF && meter.Holding(21) == 0x12; }))
        << meter.Holding(20);
    EXPECT_EQ(pellmar.CountOutput("Write request refused"), 0);
}

class CommandFromTheServer : public ostrel_rig::OstrelRig {
  protected:
    void SetUp() override {
        OstrelRig::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        ASSERT_TRUE(StartExternal());
        ASSERT_TRUE(ConnectCollector());
        ravelle::StartRavelle(ravelle_, local);
        ASSERT_TRUE(StartOstrel());
    }
    Process ravelle_;
};

TEST_F(CommandFromTheServer, RelayedCommandIsAnsweredBackToTheServer) {
    ASSERT_TRUE(server.Publish(gwtest::topic::kExternalCommand, "<,33,READIO-1-4,>", 1));
    const auto request = collector.WaitFor(gwtest::topic::kEreqDIORequest);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->payload, "<,0,4,33,>");
    const auto response = server.WaitFor(gwtest::topic::kExternalCommandResponse);
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(ravelle::IsResponse(response->payload + std::string(1, '\0'), 33, "READIO=SUCCESS"))
        << response->payload;
}

}  // namespace
