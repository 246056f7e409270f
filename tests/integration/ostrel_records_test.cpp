// Ostrel's record relay between a local broker (the test plays the record
// collector) and the server's TLS broker: the exact document of every source
// on its external topic, the exact acknowledgement back, and the honest
// status when the external broker is away or refuses the login.
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "tests/integration/ostrel_rig.h"

namespace {

using namespace gwtest;
using namespace ostrel_rig;

// Puts a comma between neighbours and none at the ends, so an empty string still counts as a
// field: {"7", "", "40001"} gives "7,,40001". The rows below depend on that, as the position of a
// field is its meaning.
std::string Join(const std::vector<std::string>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + values[i];
    return out;
}

// One row of each source, in the collector's column order.
const std::string kRS485Row = Join({"<",
                                    "S1",
                                    "2026-12-17 10:00:00",
                                    "21",
                                    "5",
                                    "1.0",
                                    "1",
                                    "M1",
                                    "ModelX",
                                    "7",
                                    "192.168.1.10",
                                    "100",
                                    "3",
                                    "4",
                                    "0",
                                    "0",
                                    "[",
                                    "64-0-41C8-0",
                                    "]",
                                    "1",
                                    ">",
                                    "0",
                                    "0",
                                    "OpX",
                                    "4G",
                                    "-71",
                                    "356938035643809",
                                    "0"});
// Record number 70000 is chosen because it does not fit in 16 bits. The JSON document must carry
// it whole, while the acknowledgement carries 70000 - 65536 = 4464.
const std::string kRS232Row =
    Join({"<", "S1", "2026-12-17 10:00:01", "70000", "6", "1.0", "1", "D1", "ModelR", "5", "40001",
          "3", "2", "0", "0", "[", "1A-2B", "]", ">"});
// The quotes around A go out untouched in the text form, but the JSON form has to escape them or
// the document would not parse.
const std::string kSNMPRow =
    Join({"<", "S1", "2026-12-17 10:00:02", "23", "7", "1.0", "1", "dev9", "UPS \"A\"", "10.0.0.9",
          "161", "0", "0", "[", "temp:21-load:40", "]", ">"});
const std::string kDIORow = "<,S1,2026-12-17 10:00:03,24,8,1.0,1-0,0,>";
// In "21.50--5.25" the first dash separates the two values and the second is the minus sign of
// -5.25. Splitting at each dash would lose the sign.
const std::string kTempRow = "<,S1,2026-12-17 10:00:04,25,9,1.0,21.50--5.25,0,>";
// The analog values are joined by an underscore here, unlike the dash in the digital and
// temperature rows. The text form sent to the server has a dash in its place.
const std::string kAIORow = "<,S1,2026-12-17 10:00:05,26,10,1.0,4.00_12.50,0,>";

// The route of one source through the relay: row is published on in, its document is expected on
// out and its acknowledgement on ack. read_time and number are what the acknowledgement must name,
// so read_time has to match the third field of the row.
struct Flow {
    const char* in;
    const char* out;
    const char* ack;
    // Points at one of the namespace constants above, which live as long as the program, so the
    // table owns no row text.
    const std::string* row;
    std::string read_time;
    int number;  // as acknowledged
};

// The order of the entries is a contract: ExpectDocuments pairs entry i with the caller's document
// i. A new source therefore needs its document at the same position in each list passed there. The
// table is built on the first call, from inside a test, when the row constants already exist.
const std::vector<Flow>& Flows() {
    static const std::vector<Flow> flows = {
        {kRS485In, topic::kExternalRS485, topic::kRS485SendStatus, &kRS485Row,
         "2026-12-17 10:00:00", 21},
        {kRS232In, topic::kExternalRS232, topic::kRS232SendStatus, &kRS232Row,
         "2026-12-17 10:00:01", 4464},  // 70000 modulo 65536
        {kSNMPIn, topic::kExternalSNMP, topic::kSNMPSendStatus, &kSNMPRow, "2026-12-17 10:00:02",
         23},
        {kDIOIn, topic::kExternalDIO, topic::kDIOSendStatus, &kDIORow, "2026-12-17 10:00:03", 24},
        {kTempIn, topic::kExternalTemperature, topic::kTemperatureSendStatus, &kTempRow,
         "2026-12-17 10:00:04", 25},
        {kAIOIn, topic::kExternalAIO, topic::kAIOSendStatus, &kAIORow, "2026-12-17 10:00:05", 26},
    };
    return flows;
}

// Fixture for the relay tests. Packet mode, layouts and login settings are put in place before
// Ostrel is started; the one file these tests change while it runs is the network status.
class OstrelRecords : public OstrelRig {
  protected:
    // The document layouts and input counts of the JSON cases.
    void WriteJsonLayouts() {
        const std::string dir = board::kJsonParametersDir;
        // Writes the pair of files that describes one source's document. The first maps a field
        // name to the key used in the JSON, the second lists the fields. A field added to one must
        // be added to the other, and the expected documents follow the same order.
        auto files = [&](const char* name, const std::string& keys, const std::string& list) {
            ASSERT_TRUE(root.Write(dir + "JsonKeyParameters" + name + ".cfg", keys));
            ASSERT_TRUE(root.Write(dir + "JsonKeyParameters" + name + "Index.cfg", list));
        };
        files("RS485",
              "SiteID = \"site\";\nEMeterRS485MeterID = \"meter\";\n"
              "EMeterRS485RecordNumber = \"rec\";\n",
              "SiteID\nEMeterRS485MeterID\nEMeterRS485RecordNumber\n");
        files("RS232",
              "SiteID = \"site\";\nEMeterRS232RecordNumber = \"rec\";\n"
              "EMeterRS232MeterID = \"meter\";\nRS232EMeterREG2 = \"data\";\n",
              "SiteID\nEMeterRS232RecordNumber\nEMeterRS232MeterID\nRS232EMeterREG2\n");
        files("SNMP", "SiteID = \"site\";\nSNMPDeviceName = \"name\";\nSNMPData = \"data\";\n",
              "SiteID\nSNMPDeviceName\nSNMPData\n");
        // DIValues1 and DIValues2 take the parts of the row's value field: "1-0" becomes "d1":1
        // and "d2":0.
        files("DIO",
              "SiteID = \"site\";\nDIRecordNumber = \"rec\";\nDIValues1 = \"d1\";\n"
              "DIValues2 = \"d2\";\n",
              "SiteID\nDIRecordNumber\nDIValues1\nDIValues2\n");
        files("RTD",
              "SiteID = \"site\";\nReadTimeStamp = \"ts\";\nTemperatureRecordNumber = \"rec\";\n"
              "TemperatureValues1 = \"t1\";\nTemperatureValues2 = \"t2\";\n",
              "SiteID\nReadTimeStamp\nTemperatureRecordNumber\nTemperatureValues1\n"
              "TemperatureValues2\n");
        files("AIO", "AIRecordNumber = \"rec\";\nAIValues1 = \"a1\";\nAIValues2 = \"a2\";\n",
              "AIRecordNumber\nAIValues1\nAIValues2\n");
        ASSERT_TRUE(root.Write(board::kDataSourcesCfg, "NoOfSources = 6;\n"));
        // The input counts here and below are two because each test row carries two values, and
        // the layouts name a value 1 and a value 2 for each of these sources.
        ASSERT_TRUE(root.Write(board::kKestwinParametersCfg, "NoOfDInput = 2;\n"));
        ASSERT_TRUE(root.Write(board::kKestwinCfg, "DInput1Enable = 1;\nDInput2Enable = 1;\n"));
        ASSERT_TRUE(root.Write(board::kOvestaParametersCfg, "NoOfTemperatureSensors = 2;\n"));
        // Ordinary analog mode is the default of the JSON cases. A test that wants burst mode must
        // call SetAnalog(1) after WriteJsonLayouts, or this call would put 0 back.
        SetAnalog(0);
    }

    // Writes the whole file each time, which is why the input count and the enable flags are
    // repeated along with the burst mode.
    void SetAnalog(int burst) {
        ASSERT_TRUE(root.Write(board::kTamselWebCfg,
                               "NoOfAInput = 2;\nAInput1Enable = 1;\nAInput2Enable = 1;\n"
                               "AInputBurstMode = " +
                                   std::to_string(burst) + ";\n"));
    }

    // The && stops at the first step that fails, so Ostrel is started only once both the external
    // broker and the collector's client are up. It returns a bool because a gtest ASSERT can be
    // used only in a function returning void; the caller asserts the result.
    bool StartAll() { return StartExternal() && ConnectCollector() && StartOstrel(); }

    // Sends each source's row and checks the document and the acknowledgement.
    void ExpectDocuments(const std::vector<std::string>& documents) {
        // documents must hold one entry for each flow, since it is indexed without a bounds check.
        // A missing document or acknowledgement ends the loop, while a wrong payload is reported
        // and the next source is still tried.
        for (size_t i = 0; i < Flows().size(); ++i) {
            const Flow& f = Flows()[i];
            // Adds the input topic to failure messages; otherwise the same source line would be
            // reported whichever source failed.
            SCOPED_TRACE(f.in);
            ASSERT_TRUE(collector.Publish(f.in, *f.row, 2));
            auto doc = server.WaitFor(f.out);
            ASSERT_TRUE(doc.has_value());
            EXPECT_EQ(doc->payload, documents[i]);
            auto ack = collector.WaitFor(f.ack);
            ASSERT_TRUE(ack.has_value());
            EXPECT_TRUE(IsAck(ack->payload, f.read_time, f.number, 255)) << ack->payload;
            // The payload is a counted string and may hold a zero byte, so this shows that the
            // forwarder does not send the terminator of a C string along with the text.
            EXPECT_EQ(ack->payload.find('\0'), std::string::npos);
        }
    }
};

// No packet mode is set here, so this test relies on the rig's starting configuration being the
// text form. Five of the expected documents are the very constants that were sent; in the analog
// one "4.00_12.50" has become "4.00-12.50".
TEST_F(OstrelRecords, TextFormsOfEverySource) {
    ASSERT_TRUE(StartAll());
    // Outside JSON mode the rows go as the collector sent them; the analog row
    // becomes its CSV line.
    ExpectDocuments({kRS485Row, kRS232Row, kSNMPRow, kDIORow, kTempRow,
                     "<,S1,2026-12-17 10:00:05,26,10,1.0,4.00-12.50,0,>"});
}

// Documents are compared byte for byte, including the newline that starts each one but the first
// and the one between the two temperatures. Record numbers and measured values are bare numbers,
// while site, meter, name, time and register data are quoted strings.
TEST_F(OstrelRecords, JsonDocumentsOfEverySource) {
    SetFixedPacket(1, 0, 0);
    WriteJsonLayouts();
    ASSERT_TRUE(StartAll());
    ExpectDocuments({
        "{\"site\":\"S1\",\"meter\":\"M1\",\"rec\":21}",
        "\n{\"site\":\"S1\",\"rec\":70000,\"meter\":\"D1\",\"data\":\"1A-2B\"}",
        "\n{\"site\":\"S1\",\"name\":\"UPS \\\"A\\\"\",\"data\":\"temp:21-load:40\"}",
        "\n{\"site\":\"S1\",\"rec\":24,\"d1\":1,\"d2\":0}",
        // A temperature below zero keeps its sign.
        "\n{\"site\":\"S1\",\"ts\":\"2026-12-17 10:00:04\",\"rec\":25,\"t1\":21.50,\n\"t2\":-5.25}",
        "\n{\"rec\":26,\"a1\":4.00,\"a2\":12.50}",
    });
}

// Covers register decoding by the meter's map. The block "40001-2-1234-5678" holds two hexadecimal
// words from register 40001; the map selects one register at 40001, so the document shows 0x1234 =
// 4660 under "voltage" and leaves 0x5678 out.
TEST_F(OstrelRecords, MeterRegistersNamedInTheNewLineLayout) {
    SetFixedPacket(1, 1, 1);
    WriteJsonLayouts();
    // Replaces the RS485 layout that WriteJsonLayouts has just written, so it has to come after
    // that call. The index file below is replaced with it to keep the pair in step.
    ASSERT_TRUE(root.Write(std::string(board::kJsonParametersDir) + "JsonKeyParametersRS485.cfg",
                           "SiteID = \"site\";\nEMeterREG2 = \"data\";\nimei = \"imei\";\n"));
    ASSERT_TRUE(
        root.Write(std::string(board::kJsonParametersDir) + "JsonKeyParametersRS485Index.cfg",
                   "SiteID\nEMeterREG2\nimei\n"));
    // Meter 1 of line 1: its first register read as an unsigned word.
    ASSERT_TRUE(root.Write(board::kLine1DevicesCfg,
                           "NoOfDevices = 1;\nNoOfEMetersInLine1 = 1;\nNoOfBlocks1_1 = 1;\n"
                           "NumberOfRegisterMaps_1 = 1;\nKey_1_1 = \"voltage\";\n"
                           "SelectRegister_1_1 = 40001;\nRegisterCount_1_1 = 1;\n"
                           "DataType_1_1 = 3;\n"));
    ASSERT_TRUE(StartAll());
    const std::string row = Join({"<",
                                  "S1",
                                  "2026-12-17 10:00:07",
                                  "28",
                                  "5",
                                  "1.0",
                                  "1",
                                  "M1",
                                  "ModelX",
                                  "7",
                                  "192.168.1.10",
                                  "40001",
                                  "3",
                                  "2",
                                  "0",
                                  "0",
                                  "<",
                                  "40001-2-1234-5678",
                                  ">",
                                  "0",
                                  ">",
                                  "0",
                                  "0",
                                  "OpX",
                                  "4G",
                                  "-71",
                                  "356938035643809",
                                  "0"});
    ASSERT_TRUE(collector.Publish(kRS485In, row, 2));
    auto doc = server.WaitFor(topic::kExternalRS485);
    ASSERT_TRUE(doc.has_value());
    // This forwarder closes the register object with "}" and starts the next
    // member on a new line.
    EXPECT_EQ(doc->payload,
              "\n{\n\"site\":\"S1\",\n\"data\":{\"voltage\":\"4660\"},\n"
              "\"imei\":\"356938035643809\"\n}");
    auto ack = collector.WaitFor(topic::kRS485SendStatus);
    ASSERT_TRUE(ack.has_value());
    EXPECT_TRUE(IsAck(ack->payload, "2026-12-17 10:00:07", 28, 255)) << ack->payload;
}

// In burst mode the samples are not split into a1 and a2: "4.00-4.10-4.20" goes out as one string.
// The keys are not those of the AIO layout either, and the site in the document is not the S1 of
// the row.
TEST_F(OstrelRecords, AnalogBurstDocument) {
    SetFixedPacket(1, 1, 0);
    WriteJsonLayouts();
    SetAnalog(1);
    ASSERT_TRUE(StartAll());
    const std::string row = "<,S1,2026-12-17 10:00:06,27,11,1.0,4.00-4.10-4.20,3,>";
    ASSERT_TRUE(collector.Publish(kAIOIn, row, 1));
    auto doc = server.WaitFor(topic::kExternalAIO);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->payload,
              "{\"site_id\":\"ZR_12345\",\n\"time_stamp\":\"2026-12-17 10:00:06\",\n"
              "\"ai_data\":\"4.00-4.10-4.20\"}\"");
    auto ack = collector.WaitFor(topic::kAIOSendStatus);
    ASSERT_TRUE(ack.has_value());
    EXPECT_TRUE(IsAck(ack->payload, "2026-12-17 10:00:06", 27, 255)) << ack->payload;
}

// One register block gives a row of 28 fields, and each further block adds one comma and so one
// field: 27 + 61 = 88 and 27 + 121 = 148. In text form even the longest row must arrive unchanged,
// with the fields after the registers intact.
TEST_F(OstrelRecords, MeterRowsWithCommasInTheirRegistersAreRelayedWhole) {
    ASSERT_TRUE(StartAll());
    // Register blocks joined by "," as the block separator: 61 blocks (60
    // commas, 88 fields), then 121 blocks (148 fields, past the 130 the relay
    // keeps), then the source's next row.
    auto row = [](int number, int blocks) {
        std::string registers;
        // Each block gets its own register address, 40001 up to 40121 for 121 blocks, so a lost or
        // swapped block shows in the comparison.
        for (int i = 0; i < blocks; ++i)
            registers += (i ? "," : "") + std::to_string(40001 + i) + "-1-00E6";
        return Join({"<",
                     "S1",
                     "2026-12-17 10:0" + std::to_string(number % 10) + ":00",
                     std::to_string(number),
                     "5",
                     "1.0",
                     "1",
                     "M1",
                     "ModelX",
                     "7",
                     "",
                     "40001",
                     "3",
                     "4",
                     "0",
                     "255",
                     "<",
                     registers,
                     ">",
                     "0",
                     ">",
                     "0",
                     "0",
                     "OpX",
                     "4G",
                     "-71",
                     "356938035643809",
                     "0"});
    };
    // Record number and number of blocks. The last digit of the number also sets the minute of the
    // read time, 31 giving 10:01:00, so no row can pass for a repeat of another. The short last
    // row shows that the source still works after the longest one.
    const std::pair<int, int> rows[] = {{31, 61}, {32, 121}, {33, 1}};
    for (const auto& [number, blocks] : rows) {
        SCOPED_TRACE(number);
        const std::string text = row(number, blocks);
        ASSERT_TRUE(collector.Publish(kRS485In, text, 2));
        auto doc = server.WaitFor(topic::kExternalRS485);
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ(doc->payload, text);
        auto ack = collector.WaitFor(topic::kRS485SendStatus);
        ASSERT_TRUE(ack.has_value());
        EXPECT_TRUE(IsAck(ack->payload, "2026-12-17 10:0" + std::to_string(number % 10) + ":00",
                          number, 255))
            << ack->payload;
    }
    // Delivery alone would not show a refusal that was printed on the way, so the output is
    // checked as well.
    EXPECT_EQ(ostrel.CountOutput("DbPacket refused"), 0);
}

// Separates what is relayed from what is shown: the server and the collector get the received
// bytes unchanged, while standard output and the log get escaped and shortened text.
TEST_F(OstrelRecords, ReceivedTextIsShownVisiblyAndCut) {
    ASSERT_TRUE(StartAll());
    // Terminal escapes and a long value in a record and in a command, and a
    // flood far beyond any DbPacket.
    const std::string escapes = "\x1b[2J\x1b]0;pwned\x07";
    const std::string row =
        "<,S1,2026-12-17 10:00:05,26,10,1.0," + escapes + std::string(1500, 'x') + ",0,>";
    ASSERT_TRUE(collector.Publish(kAIOIn, row, 2));
    auto ack = collector.WaitFor(topic::kAIOSendStatus);
    ASSERT_TRUE(ack.has_value());
    EXPECT_TRUE(IsAck(ack->payload, "2026-12-17 10:00:05", 26, 255)) << ack->payload;
    // The server gets the record's bytes as they are.
    auto doc = server.WaitFor(topic::kExternalAIO);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->payload, row);
    // Commands travel the other way, from the server's side to the collector's, and are shown by
    // the forwarder too, so they need the same check.
    const std::string command = "<,1," + escapes + std::string(1000, 'z') + ",>";
    ASSERT_TRUE(server.Publish(kCommandExt, command, 2));
    auto relayed = collector.WaitFor(kCommandOut);
    ASSERT_TRUE(relayed.has_value());
    EXPECT_EQ(relayed->payload, command);
    ASSERT_TRUE(collector.Publish(kAIOIn, std::string(100000, 'y'), 2));
    // A refused packet is awaited through the output, where the refusal is printed. The wait also
    // ensures that the text searched below already contains it.
    ASSERT_TRUE(ostrel.WaitForOutputLine("AIO DbPacket refused"));
    // The refusal is logged after it is printed.
    EXPECT_TRUE(
        WaitUntil([&] { return Log().find(std::string(600, 'y') + "...") != std::string::npos; }));
    // Both texts are copied once, after the waits above, so all checks in the loop look at the
    // same state.
    const std::string outputs[] = {ostrel.Stdout(), Log()};
    for (const std::string& text : outputs) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
        EXPECT_EQ(text.find('\x07'), std::string::npos);
        EXPECT_NE(text.find("\\x1B[2J\\x1B]0;pwned\\x07"), std::string::npos);
        // Each letter was sent in a run far longer than 600 (1500, 100000 and 1000), so 601 in a
        // row would mean that a value was shown uncut.
        for (const char c : {'x', 'y', 'z'})
            EXPECT_EQ(text.find(std::string(601, c)), std::string::npos) << c;
    }
    // Fixes the length of the cut from the other side: exactly 600 characters are kept before the
    // dots, not fewer. Only the log, the second entry, is checked for this.
    EXPECT_NE(outputs[1].find(std::string(600, 'y') + "..."), std::string::npos);
}

// A row counts as a repeat when both its record number and its read time match one already
// delivered. The test sends the same row three times, then the same number with two other read
// times.
TEST_F(OstrelRecords, RepeatOfADeliveredRowIsAcknowledgedAgainWithoutPublishing) {
    ASSERT_TRUE(StartAll());
    const char* ack_topic = topic::kDIOSendStatus;
    ASSERT_TRUE(collector.Publish(kDIOIn, kDIORow, 2));
    auto first = collector.WaitFor(ack_topic);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(IsAck(first->payload, "2026-12-17 10:00:03", 24, 255)) << first->payload;

    // Again with the network up, then with it down: the same acknowledgement
    // (first handled time included), and nothing published a second time.
    for (const char* network : {"1\n", "0\n"}) {
        // Ostrel is already running, so the change of the file has to be noticed while it works.
        // The second pass leaves the network marked down, and the record sent after the loop
        // depends on that for its status 0.
        ASSERT_TRUE(root.Write(board::kNetworkStatus, network));
        ASSERT_TRUE(collector.Publish(kDIOIn, kDIORow, 2));
        auto again = collector.WaitFor(ack_topic);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->payload, first->payload);
    }
    // A document reaches the server's client on its own connection, after the
    // forwarder has its confirmation and answers: a barrier there before
    // counting.
    ASSERT_TRUE(server.Sync());
    EXPECT_EQ(server.Count(topic::kExternalDIO), 1u);

    // The same number with another read time is a new record; with the
    // network down it is not delivered.
    ASSERT_TRUE(collector.Publish(kDIOIn, "<,S1,2026-12-17 10:05:03,24,8,1.0,1-1,0,>", 2));
    auto other = collector.WaitFor(ack_topic);
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(IsAck(other->payload, "2026-12-17 10:05:03", 24, 0)) << other->payload;
    ASSERT_TRUE(server.Sync());
    EXPECT_EQ(server.Count(topic::kExternalDIO), 1u);

    // And with the network up it is published: a repeat is the same number
    // and the same read time, never the number alone.
    ASSERT_TRUE(root.Write(board::kNetworkStatus, "1\n"));
    ASSERT_TRUE(collector.Publish(kDIOIn, "<,S1,2026-12-17 10:06:03,24,8,1.0,1-1,0,>", 2));
    auto renewed = collector.WaitFor(ack_topic);
    ASSERT_TRUE(renewed.has_value());
    EXPECT_TRUE(IsAck(renewed->payload, "2026-12-17 10:06:03", 24, 255)) << renewed->payload;
    // Waiting for two documents proves that the new one came; the barrier and the exact count
    // after it prove that no third one followed.
    EXPECT_TRUE(server.WaitForCount(topic::kExternalDIO, 2));
    ASSERT_TRUE(server.Sync());
    EXPECT_EQ(server.Count(topic::kExternalDIO), 2u);
}

TEST_F(OstrelRecords, ExternalBrokerAwayGivesZeroAndRecordsFlowAgainAfterItsReturn) {
    ASSERT_TRUE(StartAll());
    const char* ack_topic = topic::kTemperatureSendStatus;
    ASSERT_TRUE(collector.Publish(kTempIn, kTempRow, 2));
    ASSERT_TRUE(server.WaitFor(topic::kExternalTemperature).has_value());
    ASSERT_TRUE(collector.WaitFor(ack_topic).has_value());
    // Forgets the first row's document, so that the count at the end covers only what arrives
    // after the broker's return.
    server.Clear();

    external->Stop();
    // Without this wait the next row could be taken before Ostrel has noticed the loss, and the
    // test would exercise an unconfirmed publish instead of a missing connection.
    ASSERT_TRUE(WaitUntil(
        [&] { return Log().find("External broker connection lost") != std::string::npos; }));
    const std::string second = "<,S1,2026-12-17 10:01:04,26,9,1.0,20.00-19.75,0,>";
    ASSERT_TRUE(collector.Publish(kTempIn, second, 2));
    auto down = collector.WaitFor(ack_topic);
    ASSERT_TRUE(down.has_value());
    EXPECT_TRUE(IsAck(down->payload, "2026-12-17 10:01:04", 26, 0)) << down->payload;

    // The same Ostrel reconnects once the broker is back; the row the
    // collector sends again is delivered then, once.
    ASSERT_TRUE(external->Start());
    ASSERT_TRUE(server.WaitConnected());
    // The forwarder's pause between attempts doubles up to 30 s.
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The first such line stems from the start of the test, so only a second one proves a
            // reconnection. The search for it begins one character after the start of the first.
            const std::string log = Log();
            const auto first = log.find("Connected to the external broker");
            return first != std::string::npos &&
                   log.find("Connected to the external broker", first + 1) != std::string::npos;
        },
        kMustCome + seconds(30)));
    ASSERT_TRUE(WaitReady(ostrel, {nullptr, &local, external.get()}));
    // The same number and read time as the row answered 0. It must be published now, so an
    // undelivered row may not be remembered as a repeat the way a delivered one is.
    ASSERT_TRUE(collector.Publish(kTempIn, second, 2));
    auto up = collector.WaitFor(ack_topic);
    ASSERT_TRUE(up.has_value());
    EXPECT_TRUE(IsAck(up->payload, "2026-12-17 10:01:04", 26, 255)) << up->payload;
    auto doc = server.WaitFor(topic::kExternalTemperature);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->payload, second);
    EXPECT_EQ(server.Count(topic::kExternalTemperature), 1u);  // after the restart
}

TEST_F(OstrelRecords, RecordTheBrokerNeverConfirmedIsNotDelivered) {
    ASSERT_TRUE(StartAll());
    // A frozen broker keeps the connection open but confirms nothing.
    ASSERT_TRUE(external->Signal(SIGSTOP));
    ASSERT_TRUE(collector.Publish(kDIOIn, kDIORow, 1));
    auto ack = collector.WaitFor(topic::kDIOSendStatus);
    // The broker is resumed before the result is asserted, because a failed ASSERT leaves the test
    // at once and would leave the broker frozen.
    ASSERT_TRUE(external->Signal(SIGCONT));
    ASSERT_TRUE(ack.has_value());
    EXPECT_TRUE(IsAck(ack->payload, "2026-12-17 10:00:03", 24, 0)) << ack->payload;
}

TEST_F(OstrelRecords, NextMessageWaitsAtTheBrokerWhileARecordWaitsForTheExternalBroker) {
    ASSERT_TRUE(StartAll());
    // The first record waits for a confirmation the frozen broker never
    // sends; the forwarder holds no second message meanwhile.
    ASSERT_TRUE(external->Signal(SIGSTOP));
    ASSERT_TRUE(collector.Publish(kDIOIn, kDIORow, 1));
    ASSERT_TRUE(ostrel.WaitForOutputLine("Publishing DIO data to external broker"));
    // A command response, on another topic than the record, so the test shows that the hold
    // applies across topics and not just within one source.
    ASSERT_TRUE(collector.Publish(kResponseIn, "<,5,SYS_REBOOT=1,OK,>", 1));
    // The 2 asks for the second such line, as the first belongs to the record itself.
    const bool second_taken = ostrel.WaitForOutputLine("On message mosq1", kMustCome, 2);
    // Copied while the external broker is still frozen, so the order checked below cannot be the
    // result of a late confirmation.
    const std::string out = ostrel.Stdout();
    ASSERT_TRUE(external->Signal(SIGCONT));
    ASSERT_TRUE(second_taken);
    // The second message was taken only after the first record's
    // acknowledgement (status 0: never confirmed).
    const size_t second = out.find("On message mosq1", out.find("On message mosq1") + 1);
    // A position in the output stands for a moment in time: the record's acknowledgement must be
    // printed before the second message is reported as received.
    const size_t first_ack = out.find("DIO publish mosq1 result for Local Publish");
    EXPECT_TRUE(first_ack != std::string::npos && first_ack < second) << out;
    auto ack = collector.WaitFor(topic::kDIOSendStatus);
    ASSERT_TRUE(ack.has_value());
    EXPECT_TRUE(IsAck(ack->payload, "2026-12-17 10:00:03", 24, 0)) << ack->payload;
    // The wait cost the local connection nothing.
    EXPECT_EQ(ostrel.CountOutput("On connect mosq1"), 1);
}

TEST_F(OstrelRecords, RefusedLoginNeverCountsAsDelivered) {
    // Has to be changed before Ostrel is started with this configuration. The inner quotes are
    // part of the value as written to the file.
    ASSERT_EQ(root.SetConfigValue(kExternalCfg, "password", "\"not-the-password\""), 1);
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ConnectCollector());
    // Started directly and not through StartAll, because the external login is never accepted
    // here. The readiness check below accordingly names only the local broker.
    ASSERT_TRUE(ostrel.Start("Ostrel", {"OstrelApp"}));
    ASSERT_TRUE(WaitUntil(
        [&] { return Log().find("External broker refused the connection") != std::string::npos; }));
    // The DbPacket must find Ostrel's local subscriptions in place.
    ASSERT_TRUE(WaitReady(ostrel, {nullptr, &local}));
    ASSERT_TRUE(collector.Publish(kSNMPIn, kSNMPRow, 2));
    auto ack = collector.WaitFor(topic::kSNMPSendStatus);
    ASSERT_TRUE(ack.has_value());
    EXPECT_TRUE(IsAck(ack->payload, "2026-12-17 10:00:02", 23, 0)) << ack->payload;
    // The server's client saw nothing on any external topic, so the status 0 agrees with what
    // really arrived.
    EXPECT_EQ(server.Count(topic::kExternalAll), 0u);
}

}  // namespace
