// Pellmar reading meters: AppDataMultiReq, read requests and the own timer,
// against simulated RTU slaves on a pty line and a Modbus TCP meter.
#include <csignal>

#include "tests/integration/pellmar_rig.h"

namespace pellmar_it {
namespace {

using namespace gwtest;
using namespace std::chrono_literals;

class PellmarRead : public PellmarRig {
  protected:
    void SetUpMeters() {
        WriteDevices({{1, 1, 1, 0, {{40001, 4, 3}, {30001, 2, 4}}, ""},
                      {1, 2, 2, 0, {{40011, 3, 3}}, ""},
                      {2, 3, 3, 1502, {{40001, 2, 3}, {1, 4, 1}}, ""}});
        rtu.Slave(1).SetHolding(0, {0xA, 0xB, 0xC, 0xD});
        rtu.Slave(1).SetInput(0, {1, 2});
        rtu.Slave(2).SetHolding(10, {0, 0xABCD, 10});
        tcp.Device().SetHolding(0, {0x1234, 0x5678});
        tcp.Device().SetCoil(0, true);
        tcp.Device().SetCoil(2, true);
        tcp.Device().SetCoil(3, true);
    }

    // The next record on `topic`, with its read time masked.
    std::string NextRecord(const std::string& topic) {
        auto m = cap.WaitFor(topic);
        return m ? MaskTime(m->payload) : std::string("<no record>");
    }
};

TEST_F(PellmarRead, MultiRequestGivesOneExactRecordPerMeter) {
    SetUpMeters();
    StartPellmar(pellmar);
    const int tcp_before = tcp.Connections();
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,7,1,>", 1));
    EXPECT_EQ(NextRecord(kType0Topic),
              "1,\"GW0001\",0,7,1,1,\"M1\",1,1,\"\",\"255\",\"30001\",\"4\",\"2\",\"<\","
              "\"40001-4-A-B-C-D#30001-2-1-2\",\">\",\"<time>\",0,0,\"00\",\"00:00:00\",");
    EXPECT_EQ(NextRecord(kType0Topic),
              "2,\"GW0001\",0,7,1,2,\"M2\",1,2,\"\",\"255\",\"40011\",\"3\",\"3\",\"<\","
              "\"40011-3-0-ABCD-A\",\">\",\"<time>\",0,0,\"00\",\"00:00:00\",");
    EXPECT_EQ(NextRecord(kType0Topic),
              "3,\"GW0001\",0,7,1,3,\"M3\",1,3,\"127.0.0.1\",\"255\",\"1\",\"1\",\"4\",\"<\","
              "\"40001-2-1234-5678#1-4-1-0-1-1\",\">\",\"<time>\",0,0,\"00\",\"00:00:00\",");
    // Reference numbering becomes protocol addresses; one TCP connection per block.
    const auto r1 = rtu.Slave(1).Requests();
    ASSERT_EQ(r1.size(), 2u);
    EXPECT_EQ(r1[0].function, 3);
    EXPECT_EQ(r1[0].address, 0);
    EXPECT_EQ(r1[0].count, 4);
    EXPECT_EQ(r1[1].function, 4);
    EXPECT_EQ(r1[1].address, 0);
    const auto r2 = rtu.Slave(2).Requests();
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_EQ(r2[0].address, 10);
    const auto rt = tcp.Device().Requests();
    ASSERT_EQ(rt.size(), 2u);
    EXPECT_EQ(rt[1].function, 1);
    EXPECT_EQ(rt[1].address, 0);
    EXPECT_EQ(tcp.Connections() - tcp_before, 2);
    EXPECT_EQ(rtu.BadFrames(), 0);
    // Another application id reads nothing: the requests are handled in
    // order, so once the records of the next request are in, every record of
    // this one would be too.
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,13,8,1,>", 1));
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,9,1,>", 1));
    ASSERT_TRUE(cap.WaitForCount(kType0Topic, 6));
    const auto records = cap.Messages(kType0Topic);
    EXPECT_EQ(records.size(), 6u);
    for (size_t i = 3; i < records.size(); ++i)
        EXPECT_NE(records[i].payload.find(",\"GW0001\",0,9,1,"), std::string::npos)
            << records[i].payload;
}

TEST_F(PellmarRead, SilentMeterGivesFailureRecordWhileTheOthersAreRead) {
    SetUpMeters();
    rtu.Slave(2).SetSilent(true);
    StartPellmar(pellmar);
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,9,1,>", 1));
    EXPECT_NE(NextRecord(kType0Topic).find("\"255\""), std::string::npos);
    EXPECT_EQ(NextRecord(kType0Topic),
              "2,\"GW0001\",0,9,1,2,\"M2\",1,2,\"\",\"0\",\"40011\",\"3\",\"3\",\"<\","
              "\"40011-3-ERR-ERR-ERR\",\">\",\"<time>\",0,0,\"00\",\"00:00:00\",");
    EXPECT_EQ(rtu.Slave(2).RequestCount(), 2u);  // MaxNoOfRetries tries
    EXPECT_NE(NextRecord(kType0Topic).find("\"40001-2-1234-5678#1-4-1-0-1-1\""), std::string::npos);
}

TEST_F(PellmarRead, WithoutMultiBlockTheBlocksFormOneQuotedListAndLongIdsStayWhole) {
    SetUpMeters();
    SetFixed("MultiblockEnable", "0");
    const std::string id(60, 'D');  // beyond any small piece buffer, within 99
    SetFixed("DeviceID", "\"" + id + "\"");
    StartPellmar(pellmar);
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,3,1,>", 1));
    EXPECT_EQ(NextRecord(kType0Topic),
              "1,\"" + id +
                  "\",0,3,1,1,\"M1\",1,1,\"\",\"255\",\"30001\",\"4\",\"2\",\"<\","
                  "\"A-B-C-D-1-2\",\">\",\"<time>\",0,0,\"00\",\"00:00:00\",");
}

TEST_F(PellmarRead, ReadRequestGivesType1RecordsWithItsRequestId) {
    SetUpMeters();
    StartPellmar(pellmar);
    cap.Clear();
    ASSERT_TRUE(cap.Publish(kReadReqTopic, "<,12,20,1,2,>", 1));
    EXPECT_EQ(NextRecord(kType1Topic),
              "2,\"GW0001\",1,20,1,2,\"M2\",1,2,\"\",\"255\",\"40011\",\"3\",\"3\",\"<\","
              "\"40011-3-0-ABCD-A\",\">\",\"<time>\",0,0,\"00\",\"00:00:00\",");
    // A line other than 1 or 2 is refused; nothing is read: the record of the
    // request after it is the next one out.
    ASSERT_TRUE(cap.Publish(kReadReqTopic, "<,12,21,3,1,>", 1));
    EXPECT_TRUE(pellmar.WaitForOutputLine("Read request refused: line 3 is neither 1 nor 2"));
    // A number that is not whole is no number: the request is refused.
    ASSERT_TRUE(cap.Publish(kReadReqTopic, "<,12,2x,1,2,>", 1));
    EXPECT_TRUE(pellmar.WaitForOutputLine(
        "Read request refused: four whole numbers must follow the start mark"));
    ASSERT_TRUE(cap.Publish(kReadReqTopic, "<,12,22,1,2,>", 1));
    EXPECT_EQ(NextRecord(kType1Topic).rfind("2,\"GW0001\",1,22,1,2,", 0), 0u);
    EXPECT_EQ(cap.Count(kType1Topic), 2u);
    EXPECT_EQ(cap.Count(kType0Topic), 0u);
}

TEST_F(PellmarRead, TcpMeterOnLine2IsReadWithItsOwnEntry) {
    ModbusTcpSim line2;
    ASSERT_TRUE(line2.Start(1503));
    line2.Device().SetInput(5, {0xBEEF, 7});
    WriteDevices({{1, 1, 1, 0, {{40001, 1, 3}}, ""}}, {{2, 9, 41, 1503, {{30006, 2, 4}}, ""}});
    StartPellmar(pellmar);
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,4,2,>", 1));
    EXPECT_EQ(NextRecord(kType0Topic),
              "1,\"GW0001\",0,4,2,41,\"M1\",1,9,\"127.0.0.1\",\"255\",\"30006\",\"4\",\"2\",\"<\","
              "\"30006-2-BEEF-7\",\">\",\"<time>\",0,0,\"00\",\"00:00:00\",");
    EXPECT_EQ(tcp.Device().RequestCount(), 0u);
    pellmar.Stop();
    line2.Stop();
}

// A time-out left "not set" (negative) keeps the library's own, so a TCP
// meter that accepts but never answers fails its reads instead of holding
// the bus for ever.
TEST_F(PellmarRead, SilentTcpMeterWithoutATimeOutStillFails) {
    ModbusTcpSim line2;
    ASSERT_TRUE(line2.Start(1503));
    line2.Device().SetSilent(true);
    WriteDevices({{1, 1, 1, 0, {{40001, 1, 3}}, ""}}, {{2, 9, 41, 1503, {{30006, 2, 4}}, ""}});
    ASSERT_EQ(root.SetConfigValue(board::kLine2DevicesCfg, "CommTimeout_1", "-1"), 1);
    StartPellmar(pellmar);
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,4,2,>", 1));
    EXPECT_NE(NextRecord(kType0Topic).find("\"30006-2-ERR-ERR\""), std::string::npos);
    pellmar.Stop();
    line2.Stop();
}

TEST_F(PellmarRead, OwnTimerReadsLine1WhenTheSchedulerIsOff) {
    SetUpMeters();
    SetFixed("DisableVendrik", "1");
    root.SetConfigValue(board::kDataSourcesCfg, "EMeterRS485Line1DataSourcePerPublishInterval", "1",
                        true);
    ASSERT_TRUE(pellmar.Start("Pellmar"));
    // First run: request id 1 for each line-1 meter, then id 2 on the next run.
    auto first = cap.WaitFor(kType0Topic);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->payload.rfind("1,\"GW0001\",0,1,1,1,", 0), 0u) << first->payload;
    ASSERT_TRUE(cap.WaitForMatch(kType0Topic,
                                 [](const MqttMessage& m) {
                                     return m.payload.rfind("1,\"GW0001\",0,2,1,1,", 0) == 0;
                                 })
                    .has_value());
    // The scheduler's requests are ignored meanwhile. A read request, which
    // is still served, is handled after it: once its record is out, a record
    // of the ignored request would be too.
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,555,1,>", 1));
    EXPECT_TRUE(pellmar.WaitForOutputLine("on_message_callback:"));
    ASSERT_TRUE(cap.Publish(kReadReqTopic, "<,12,556,1,2,>", 1));
    ASSERT_TRUE(cap.WaitForMatch(kType1Topic,
                                 [](const MqttMessage& m) {
                                     return m.payload.find(",1,556,") != std::string::npos;
                                 })
                    .has_value());
    for (const MqttMessage& m : cap.Messages(kType0Topic))
        EXPECT_EQ(m.payload.find(",0,555,"), std::string::npos) << m.payload;
}

TEST_F(PellmarRead, SecondInstanceExitsAndSigtermEndsTheDaemon) {
    SetUpMeters();
    StartPellmar(pellmar);
    Process second;
    ASSERT_TRUE(second.Start("Pellmar"));
    auto st = second.WaitForExit();
    ASSERT_TRUE(st.has_value());
    EXPECT_TRUE(st->exited);
    EXPECT_EQ(st->code, 0);
    EXPECT_TRUE(pellmar.Running());
    ASSERT_TRUE(pellmar.Signal(SIGBUS));
    EXPECT_TRUE(pellmar.WaitForOutputLine("Pellmar1 SIGBUS"));
    EXPECT_TRUE(pellmar.Running());
    ASSERT_TRUE(pellmar.Signal(SIGTERM));
    auto end = pellmar.WaitForExit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->code, 0);
    EXPECT_NE(root.Read(board::kPellmarLog).value_or("").find("Pellmar1: SIGTERM"),
              std::string::npos);
}

TEST_F(PellmarRead, UnreadableConfigurationEndsStartUpWith255) {
    SetUpMeters();
    ASSERT_TRUE(root.Write(std::string(kConfigDir) + "GenericFile.cfg", "PeriodicTime = ;\n"));
    ASSERT_TRUE(pellmar.Start("Pellmar"));
    auto st = pellmar.WaitForExit();
    ASSERT_TRUE(st.has_value());
    EXPECT_TRUE(st->exited);
    EXPECT_EQ(st->code, 255);
    EXPECT_GE(pellmar.CountOutput("Failure in reading GenericFileConfig"), 1);
    // Which file, and where it was looked for.
    EXPECT_GE(pellmar.CountOutput("Pellmar1: cannot use " +
                                  root.Path(std::string(kConfigDir) + "GenericFile.cfg") +
                                  " (below GATEWAY_ROOT " + root.Dir() + "); not starting"),
              1);
}

}  // namespace
}  // namespace pellmar_it

namespace pellmar_it {
namespace {

using namespace gwtest;

// The configuration shipped in config/ carries every key the poller reads.
TEST_F(PellmarRig, ShippedConfigurationHasEveryKey) {
    ASSERT_TRUE(pellmar.Start("Pellmar"));
    ASSERT_TRUE(pellmar.WaitForOutputLine("Success: mosquitto_client_connect")) << pellmar.Stdout();
    EXPECT_EQ(pellmar.CountOutput("Fail to read parameter"), 0);
    EXPECT_EQ(pellmar.CountOutput("No '"), 0);
    EXPECT_EQ(pellmar.CountOutput("Warning:"), 0);
    EXPECT_EQ(pellmar.CountOutput("Please Enter"), 0);
}

}  // namespace
}  // namespace pellmar_it
