// snmpget's answers as the poller reads them, the command it runs, the
// settings it refuses and the SNMP record.
#include <gtest/gtest.h>

#include "snmp_poller/snmp_config.h"
#include "snmp_poller/snmp_reads.h"

namespace {

using namespace gw::snmp;

// Each case runs through AnswerValue alone. The value is what the record would carry, so commas
// are already blanks and double quotes single ones: "hello, world" becomes 'hello  world' with two
// blanks, one from the comma and one its own. 4294967295 is the largest Gauge32 and has to survive
// the 32-bit mask.
TEST(SnmpAnswers, TheThreeValueTypesAreTakenAndAnyOtherFailsTheAttempt) {
    const struct {
        const char* output;
        const char* value;  // nullptr: not an answer
        bool replaced;
    } cases[] = {
        {"iso.3.6.1.4.1.99999.1.0 = INTEGER: 42\n", "42", false},
        {"X = INTEGER: up(1)\n", "up(1)", false},
        {"X = INTEGER: -5", "-5", false},
        {"X = Gauge32: 230\n", "230", false},
        {"X = Gauge32: 4294967295\n", "4294967295", false},
        {"X = STRING: \"hello, world\"\n", "'hello  world'", true},
        {"first line\nX = STRING: \"ok\"\n", "'ok'", false},
        {"X = STRING: \"say \\\"hi\\\"\"\n", "'say \\'hi\\''", false},
        // A string value that ends in a line of the agent's own making.
        {"X = STRING: \"a\nX = INTEGER: 1,\"2\"\n", "1 '2'", true},
        {"X = Counter32: 7\n", nullptr, false},
        {"X = Timeticks: (100) 0:00:01.00\n", nullptr, false},
        {"X = No Such Object available on this agent at this OID\n", nullptr, false},
        {"", nullptr, false},
    };
    for (const auto& c : cases) {
        std::string value;
        bool replaced = false;
        EXPECT_EQ(AnswerValue(c.output, &value, &replaced), c.value != nullptr) << c.output;
        // On a refused answer AnswerValue leaves value untouched, so there is nothing to compare
        // beyond the false it returned.
        if (c.value != nullptr) {
            EXPECT_EQ(value, c.value) << c.output;
            EXPECT_EQ(replaced, c.replaced) << c.output;
        }
    }
}

TEST(SnmpSettings, ValuesThatWouldChangeTheCommandAreRefused) {
    EXPECT_EQ(RefusedAddress("127.0.0.1:16161"), "");
    EXPECT_EQ(RefusedAddress("[::1]:161"), "");
    EXPECT_EQ(RefusedObjectName(".1.3.6.1.2.1.1.5"), "");
    EXPECT_EQ(RefusedObjectName("upsBatteryStatus"), "");
    // The empty address is refused too, although it holds no forbidden character.
    for (const char* bad : {"-Ox", "10.0.0.1;reboot", "a b", ""}) {
        EXPECT_NE(RefusedAddress(bad), "") << bad;
    }
    for (const char* bad : {"-v1", "a;touch x", "$(id)", ""}) {
        EXPECT_NE(RefusedObjectName(bad), "") << bad;
    }
    EXPECT_NE(RefusedOptionLike("MIB file path", "-m"), "");
    SNMPDevice d;
    d.i8_MibFile = "/x.mib";
    d.i8_IPAddress = "10.1.1.1";
    // The address follows the options and the object name comes last with ".0" added; with no
    // community arguments there is no -c at all.
    EXPECT_EQ(
        SnmpgetArguments(d, {}, "sysName"),
        (std::vector<std::string>{"snmpget", "-m", "/x.mib", "-v2c", "10.1.1.1", "sysName.0"}));
    // The empty community must stay an argument of its own. If it were dropped, snmpget would take
    // the address as the value of -c.
    EXPECT_EQ(SnmpgetArguments(d, {"-c", ""}, "sysName"),
              (std::vector<std::string>{"snmpget", "-m", "/x.mib", "-v2c", "-c", "", "10.1.1.1",
                                        "sysName.0"}));
}

// The failure text has three characters and the two marks differ, so a mixed-up field or a cut
// text shows in the expected strings.
SNMPMainStructure State(int device_id_enable) {
    SNMPMainStructure s;
    s.FailureDataCharacter = "ERR";
    s.ReadCommunity = "c";
    s.FixedPacket.Registerstartmark = "<";
    s.FixedPacket.Registerendmark = ">";
    s.FixedPacket.DeviceIDEnable = device_id_enable;
    s.FixedPacket.DeviceID = "GW0001";
    return s;
}

// Follows one device from the queries through the data text to the finished record, with a runner
// that stands in for snmpget. The 60-character name shows that the record does not shorten a
// field.
TEST(SnmpRecord, AttemptsQueryEveryObjectAndRecordsKeepEveryFieldWhole) {
    SNMPMainStructure s = State(1);
    SNMPDevice d;
    d.i8_Model = std::string(60, 'N');
    d.i8_SNMPDeviceType = "UPS";
    d.i8_IPAddress = "10.1.1.1";
    d.i8_PortNumber = 161;
    d.ParametersNames = {"a", "b", "c"};
    std::vector<std::string> asked;
    // Makes a runner that gives b_answer for object b and an INTEGER holding the object's own
    // letter for the others. b_answer is captured by copy because the runner outlives this call;
    // asked belongs to the test and collects the queries across runs.
    const auto answers = [&](const char* b_answer) {
        return [&asked, b_answer](const std::vector<std::string>& argv, std::string* out) {
            asked.push_back(argv.back());
            *out =
                argv.back() == "b.0" ? b_answer : "X = INTEGER: " + argv.back().substr(0, 1) + "\n";
            // ReadSNMP stops for the status only when it is negative; otherwise the output
            // decides.
            return 0;
        };
    };
    std::string text;
    EXPECT_EQ(
        ReadSNMP(
            s, d, {}, answers("X = Timeticks: (1) 0:00:00.01\n"), [](const std::string&) {}, &text),
        1);
    // The Timeticks answer to b ends the attempt, so c is never queried.
    EXPECT_EQ(asked, (std::vector<std::string>{"a.0", "b.0"}));
    EXPECT_EQ(ReadSNMP(
                  s, d, {}, answers("X = Gauge32: 2\n"), [](const std::string&) {}, &text),
              0);
    // Each object gives name:value, joined by "-": a answers a, b answers 2, c answers c. The
    // trailing comma belongs to the data text, and BuildSNMPRecord puts the stamp straight after
    // it.
    EXPECT_EQ(text, "\"255\",\"<\",\"a:a-b:2-c:c\",\">\",");
    EXPECT_EQ(FailureDataText(s, d), "\"0\",\"<\",\"ERR-ERR-ERR\",\">\",");

    SnmpRequest request;
    request.record_type = kRecordAlarm;
    request.req_id = 1001;
    request.interface_id = 1;
    request.device_number = 2;
    // The device number 2 stands first and again after the interface id; the 2 behind "GW0001" is
    // the alarm record type.
    EXPECT_EQ(BuildSNMPRecord(s, request, d, text, "2024-01-02 03:04:05"),
              "2,\"GW0001\",2,1001,1,2,\"" + std::string(60, 'N') + "\",\"UPS\",\"10.1.1.1\",161," +
                  text + "\"2024-01-02 03:04:05\",\"00\",\"00:00:00\"");
    // With DeviceIDEnable 0 the quoted id and its comma are left out, so the record type follows
    // the device number directly. The 14 characters compared reach to the opening quote of the
    // name.
    EXPECT_EQ(BuildSNMPRecord(State(0), request, d, text, "T").substr(0, 14), "2,2,1001,1,2,\"");
    // A device refused at configuration is never polled.
    d.refused = "object name '-x' starts with '-'";
    // Emptied so that the check below sees only queries made for the refused device.
    asked.clear();
    EXPECT_EQ(ReadSNMP(
                  s, d, {}, answers(""), [](const std::string&) {}, &text),
              1);
    EXPECT_TRUE(asked.empty());
}

}  // namespace
