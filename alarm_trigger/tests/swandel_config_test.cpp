// The trigger's three configuration readers on small files: what each stores,
// the keys a file lacks (named in one line, the fields left 0 or empty), the
// values it only reports (kept as they are), and the counts its tables
// cannot hold (refused).
#include "alarm_trigger/swandel_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace gw::alarm;

using Reader = int (*)(SwandelParams&, const std::string&);

// One row of a table-driven test: a file's text, the reader to run on it, and what must come back,
// be printed and be stored.
struct Case {
    const char* name;
    Reader reader;
    // A borrowed pointer: the string behind it must live until Run has written the file.
    const char* text;  // the file; nullptr: there is none
    int result;
    // Matched as substrings of the captured output, so part of a line is enough.
    std::vector<std::string> printed;      // each printed once at least
    std::vector<std::string> not_printed;  // none of these printed
    // Left null in the rows that expect -1, where the stored fields are not looked at.
    std::function<void(const SwandelParams&)> check;
};

// Two devices that differ in each per-device key, so a value put in the wrong entry shows up. The
// newline right after the opening bracket matters: WithLine looks for a key behind a newline, and
// without it the first key would not be found. The register counts are absent because they belong
// to the general file.
constexpr const char* kDevices = R"(
NoOfDevices = 2;
MaxNoOfRetries = 3;
SerialPort_1 = "/dev/ttyHSL0";
SerialPort_2 = "/dev/ttyHSL1";
MeterID_1 = 5;
MeterID_2 = 6;
InterfaceID_1 = 1;
InterfaceID_2 = 2;
SlaveID_1 = 7;
SlaveID_2 = 8;
Baudrate_1 = 9600;
Baudrate_2 = 19200;
Parity_1 = 2;
Parity_2 = 0;
Databits_1 = 8;
Databits_2 = 7;
Stopbits_1 = 1;
Stopbits_2 = 2;
StartRegister_1 = 100;
StartRegister_2 = 200;
FunctionalCode_1 = 4;
FunctionalCode_2 = 3;
)";

// Two publish topics against one subscribe topic, so that a mix-up of the two counts or tables is
// noticed.
constexpr const char* kMqtt = R"(
KeepAlive = 60;
SubscribeQOS = 2;
PublishQOS = 1;
NumOfSubscribedTopics = 1;
NumOfPublishTopics = 2;
SwandelAppSubTopic1 = "a/sub";
SwandelAppPubTopic1 = "a/pub1";
SwandelAppPubTopic2 = "a/pub2";
MainLoopWaitIntervalInSeconds = 30;
PortNumber = 1883;
)";

// Holds register counts for two devices, matching the device count that Run sets before it calls
// the reader.
constexpr const char* kGeneral = R"(
MeterIDIN = 2;
StartMark = "<";
EndMark = ">";
NumberOfRegisters_1 = 2;
NumberOfRegisters_2 = 4;
SleepRetries = 3;
PollPeriodInSeconds = 5;
)";

// `base` with the line of `key` given `value`, or taken out when `value` is
// empty.
std::string WithLine(const char* base, const std::string& key, const std::string& value) {
    std::string text = base;
    // The newline in front and the " = " behind make the match a whole key at the start of a line,
    // so a key that is part of a longer one is not taken by mistake.
    const size_t at = text.find("\n" + key + " = ");
    // Catches a misspelt key in a test, which would otherwise run on the unchanged file. EXPECT_NE
    // does not leave the function, hence the separate return below, which keeps npos out of
    // replace().
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos)
        return text;
    const size_t end = text.find('\n', at + 1);
    // Replaces from the first character of the line through its newline. For "NoOfDevices = 2;" at
    // the top of kDevices, `at` is 0 and `end` is 17, so 17 characters from position 1 are
    // replaced. The new text brings its own newline, and an empty one removes the line without
    // leaving a gap.
    text.replace(at + 1, end - at, value.empty() ? "" : key + " = " + value + ";\n");
    return text;
}

// Gives each test a temporary directory of its own and points GATEWAY_ROOT at it, then puts the
// environment back so that later tests in the same process see what they had before. The rows of
// one test share the directory and the single file in it.
class SwandelConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/swcfgXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // The board's paths are taken below this directory, as on a test root.
        const char* root = getenv("GATEWAY_ROOT");
        // The value is copied before setenv runs, because the pointer from getenv may not outlive
        // a change to the environment.
        if (root != nullptr)
            saved_root_ = root;
        // Tells an unset variable from one set to an empty text; TearDown has to restore the two
        // differently.
        had_root_ = root != nullptr;
        setenv("GATEWAY_ROOT", dir_.c_str(), 1);
    }
    void TearDown() override {
        // The file goes first, since rmdir removes only an empty directory. After a row without a
        // file the unlink fails, and that is ignored.
        unlink(Path().c_str());
        rmdir(dir_.c_str());
        if (had_root_)
            setenv("GATEWAY_ROOT", saved_root_.c_str(), 1);
        else
            unsetenv("GATEWAY_ROOT");
    }
    // The one file name used for the three kinds of configuration; the reader under test gets it
    // as its path argument.
    std::string Path() const { return dir_ + "/Config.cfg"; }

    // Runs one row from a clean start: file written, fresh parameters, reader called with its
    // output captured, then result, output and fields compared. The expectations do not stop at
    // the first mismatch, so one run shows what else is wrong with a row.
    void Run(const Case& c) {
        // Adds the row's name to failures reported from here on; the line numbers alone would be
        // the same for all rows.
        SCOPED_TRACE(c.name);
        // Removes the previous row's file, so that a row with a null text really finds none.
        unlink(Path().c_str());
        if (c.text != nullptr) {
            // The stream is a temporary that closes at the end of this statement, so the text is
            // on disk before the reader opens the file.
            std::ofstream(Path()) << c.text;
        }
        // The trigger keeps 100 devices per table: too large for the stack.
        auto params = std::make_unique<SwandelParams>();
        // The general file's register counts follow the device file's count.
        params->RS485PortConfig.i32_NumberOfMeters = 2;
        // The readers print through stdio, and the capture covers just the reader's call. It must
        // be ended before the expectations below, which use the captured text.
        testing::internal::CaptureStdout();
        const int result = c.reader(*params, Path());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << out;
        for (const std::string& line : c.printed)
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        // Guards the good files against stray complaints, such as " has no " from the missing keys
        // line.
        for (const std::string& line : c.not_printed)
            EXPECT_EQ(out.find(line), std::string::npos) << line << "\n" << out;
        if (c.check)
            c.check(*params);
    }

    std::string dir_;
    std::string saved_root_;
    bool had_root_ = false;
};

// Covers the device file: values in their places, keys left out, doubtful values that are kept,
// and device counts the tables cannot hold.
TEST_F(SwandelConfig, DeviceFileReader) {
    // The variants are named strings because a row keeps only the c_str() pointer; a temporary
    // would be gone before Run used it.
    const std::string good = kDevices;
    const std::string no_retries = WithLine(kDevices, "MaxNoOfRetries", "");
    const std::string no_slave_2 = WithLine(kDevices, "SlaveID_2", "");
    // Minus one is the value the Parity, Stopbits and StartRegister printers single out.
    const std::string parity = WithLine(kDevices, "Parity_1", "-1");
    const std::string stopbits = WithLine(kDevices, "Stopbits_1", "-1");
    const std::string start = WithLine(kDevices, "StartRegister_1", "-1");
    // Six is neither 3 nor 4, the two codes the reader calls proper.
    const std::string fc = WithLine(kDevices, "FunctionalCode_1", "6");
    // Just the count changes; the lines for device 2 stay in the file, so the row shows that the
    // count decides what is read.
    const std::string one_device = WithLine(kDevices, "NoOfDevices", "1");
    // One above the table size, and -1 below is one under the lowest count allowed, so both ends
    // of 0..100 are tried from outside.
    const std::string too_many = WithLine(kDevices, "NoOfDevices", "101");
    const std::string negative = WithLine(kDevices, "NoOfDevices", "-1");
    const Case cases[] = {
        {"every device read",
         ReadSwandelConfigs,
         good.c_str(),
         0,
         {"Functional Code is proper"},
         {" has no ", "Please Enter"},
         [](const SwandelParams& s) {
             // Checks both entries: key suffix _1 must arrive in entry 0 and suffix _2 in entry 1.
             const RS485PortConfig& p = s.RS485PortConfig;
             EXPECT_EQ(p.i32_NumberOfMeters, 2);
             EXPECT_EQ(p.i32_MaxNoOfRetries, 3);
             EXPECT_EQ(p.i8_SerialPort[0], "/dev/ttyHSL0");
             EXPECT_EQ(p.MeterID[0], 5);
             EXPECT_EQ(p.InterfaceID[0], 1);
             EXPECT_EQ(p.SlaveID[0], 7);
             EXPECT_EQ(p.Baudrate[0], 9600);
             EXPECT_EQ(p.Parity[0], 2);
             EXPECT_EQ(p.Databits[0], 8);
             EXPECT_EQ(p.Stopbits[0], 1);
             EXPECT_EQ(p.StartRegister[0], 100);
             EXPECT_EQ(p.FunctionalCode[0], 4);
             EXPECT_EQ(p.i8_SerialPort[1], "/dev/ttyHSL1");
             EXPECT_EQ(p.MeterID[1], 6);
             EXPECT_EQ(p.InterfaceID[1], 2);
             EXPECT_EQ(p.SlaveID[1], 8);
             EXPECT_EQ(p.Baudrate[1], 19200);
             EXPECT_EQ(p.Parity[1], 0);
             EXPECT_EQ(p.Databits[1], 7);
             EXPECT_EQ(p.Stopbits[1], 2);
             EXPECT_EQ(p.StartRegister[1], 200);
             EXPECT_EQ(p.FunctionalCode[1], 3);
         }},
        {"devices past NoOfDevices not read",
         ReadSwandelConfigs,
         one_device.c_str(),
         0,
         {},
         {},
         [](const SwandelParams& s) {
             EXPECT_EQ(s.RS485PortConfig.SlaveID[0], 7);
             // The file says SlaveID_2 = 8, yet entry 1 keeps its initial 0 because the loop ends
             // at device 1.
             EXPECT_EQ(s.RS485PortConfig.SlaveID[1], 0);
             EXPECT_EQ(s.RS485PortConfig.i8_SerialPort[1], "");
         }},
        {"MaxNoOfRetries missing",
         ReadSwandelConfigs,
         no_retries.c_str(),
         0,
         {"has no MaxNoOfRetries; that setting stays empty or 0"},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.RS485PortConfig.i32_MaxNoOfRetries, 0); }},
        {"a device key missing",
         ReadSwandelConfigs,
         no_slave_2.c_str(),
         0,
         {"has no SlaveID_2; that setting stays empty or 0"},
         {},
         [](const SwandelParams& s) {
             EXPECT_EQ(s.RS485PortConfig.SlaveID[1], 0);
             // The key families are read separately, so a device without its SlaveID still gets
             // its Baudrate.
             EXPECT_EQ(s.RS485PortConfig.Baudrate[1], 19200);
         }},
        {"Parity -1 reported and kept",
         ReadSwandelConfigs,
         parity.c_str(),
         0,
         {"Please Enter Proper Parity"},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.RS485PortConfig.Parity[0], -1); }},
        {"Stopbits -1 reported and kept",
         ReadSwandelConfigs,
         stopbits.c_str(),
         0,
         {"Please Enter Proper Stopbits"},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.RS485PortConfig.Stopbits[0], -1); }},
        {"StartRegister -1 reported and kept",
         ReadSwandelConfigs,
         start.c_str(),
         0,
         {"Please Enter Proper StartRegister"},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.RS485PortConfig.StartRegister[0], -1); }},
        {"function code 6 reported and kept",
         ReadSwandelConfigs,
         fc.c_str(),
         0,
         {"Please Enter proper Functional Code"},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.RS485PortConfig.FunctionalCode[0], 6); }},
        // The tables hold 100 devices.
        {"101 devices refused",
         ReadSwandelConfigs,
         too_many.c_str(),
         -1,
         {"NoOfDevices = 101 is outside 0..100"},
         {},
         nullptr},
        {"a negative count refused",
         ReadSwandelConfigs,
         negative.c_str(),
         -1,
         {"NoOfDevices = -1 is outside 0..100"},
         {},
         nullptr},
        {"no file", ReadSwandelConfigs, nullptr, -1, {"Swandel: cannot read "}, {}, nullptr},
        {"not libconfig",
         ReadSwandelConfigs,
         "NoOfDevices = ;",
         -1,
         {"Swandel: cannot read "},
         {},
         nullptr},
    };
    // The rows run in order on one fixture object; Run resets the file and the parameters between
    // them.
    for (const Case& c : cases)
        Run(c);
}

// Covers the MQTT file: the reported values still give 0, while a topic count above the table size
// gives -1.
TEST_F(SwandelConfig, MqttFileReader) {
    const std::string good = kMqtt;
    // Zero is the largest value that ReadChecked and the port check report, so these four variants
    // sit right at the limit of 1.
    const std::string publish_qos = WithLine(kMqtt, "PublishQOS", "0");
    const std::string keepalive = WithLine(kMqtt, "KeepAlive", "0");
    const std::string wait = WithLine(kMqtt, "MainLoopWaitIntervalInSeconds", "0");
    const std::string port = WithLine(kMqtt, "PortNumber", "0");
    // Removes the count but leaves the topic lines, to show that topics are not found without it.
    const std::string no_count = WithLine(kMqtt, "NumOfPublishTopics", "");
    const std::string no_topic = WithLine(kMqtt, "SwandelAppPubTopic1", "");
    // One more than the tables hold. The reader refuses the count before it reads a topic, so the
    // file does not need eleven topic lines.
    const std::string publish_11 = WithLine(kMqtt, "NumOfPublishTopics", "11");
    const std::string subscribe_11 = WithLine(kMqtt, "NumOfSubscribedTopics", "11");
    const Case cases[] = {
        {"every key read",
         ReadSwandelMqttConfigs,
         good.c_str(),
         0,
         {"Publish Qos Mqtt Parameter is Proper ", "Port Number is Proper "},
         {" has no ", "Please Enter", "ImProper"},
         [](const SwandelParams& s) {
             // Key number 1 goes to entry 0 in both topic tables, and SwandelAppPubTopic2 to entry
             // 1.
             const SwandelMqttTopics& t = s.MqttTopics;
             EXPECT_EQ(t.i32_KeepAlive, 60);
             EXPECT_EQ(t.i32_SubscribeQos, 2);
             EXPECT_EQ(t.i32_PublishQOS, 1);
             EXPECT_EQ(t.i32_NumOfSubscribedTopics, 1);
             EXPECT_EQ(t.i32_NumOfPublishTopics, 2);
             EXPECT_EQ(t.i8_SwandelAppSubTopics[0], "a/sub");
             EXPECT_EQ(t.i8_SwandelAppPubTopics[0], "a/pub1");
             EXPECT_EQ(t.i8_SwandelAppPubTopics[1], "a/pub2");
             EXPECT_EQ(t.i32_MainLoopWaitIntervalInSec, 30);
             EXPECT_EQ(t.i16_PortNumber, 1883);
         }},
        {"PublishQOS 0 reported and kept",
         ReadSwandelMqttConfigs,
         publish_qos.c_str(),
         0,
         {"Please Enter Proper Publish Qos "},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.MqttTopics.i32_PublishQOS, 0); }},
        {"KeepAlive 0 reported and kept",
         ReadSwandelMqttConfigs,
         keepalive.c_str(),
         0,
         {"Please Enter Proper Keep Alive"},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.MqttTopics.i32_KeepAlive, 0); }},
        {"loop wait 0 reported and kept",
         ReadSwandelMqttConfigs,
         wait.c_str(),
         0,
         {"Main Loop Wait Interval is ImProper "},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.MqttTopics.i32_MainLoopWaitIntervalInSec, 0); }},
        {"port 0 reported and kept",
         ReadSwandelMqttConfigs,
         port.c_str(),
         0,
         {"Port Number is ImProper "},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.MqttTopics.i16_PortNumber, 0); }},
        {"no publish topic count",
         ReadSwandelMqttConfigs,
         no_count.c_str(),
         0,
         {"has no NumOfPublishTopics; that setting stays empty or 0"},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.MqttTopics.i8_SwandelAppPubTopics[0], ""); }},
        {"the first publish topic missing",
         ReadSwandelMqttConfigs,
         no_topic.c_str(),
         0,
         {"has no SwandelAppPubTopic1; that setting stays empty or 0"},
         {},
         [](const SwandelParams& s) {
             EXPECT_EQ(s.MqttTopics.i8_SwandelAppPubTopics[0], "");
             // A missing topic leaves its own entry empty; the second topic stays in entry 1 and
             // does not move up.
             EXPECT_EQ(s.MqttTopics.i8_SwandelAppPubTopics[1], "a/pub2");
         }},
        // The topic tables hold 10 topics.
        {"11 publish topics refused",
         ReadSwandelMqttConfigs,
         publish_11.c_str(),
         -1,
         {"NumOfPublishTopics = 11 is outside 0..10"},
         {},
         nullptr},
        {"11 subscribe topics refused",
         ReadSwandelMqttConfigs,
         subscribe_11.c_str(),
         -1,
         {"NumOfSubscribedTopics = 11 is outside 0..10"},
         {},
         nullptr},
        {"no file", ReadSwandelMqttConfigs, nullptr, -1, {"Swandel: cannot read "}, {}, nullptr},
    };
    for (const Case& c : cases)
        Run(c);
}

// Covers the general file by itself. The device count of 2 comes from Run, not from a device file,
// and lets both register counts be read.
TEST_F(SwandelConfig, GeneralFileReader) {
    const std::string good = kGeneral;
    // The reader accepts this with 0. The refusal of a device outside 1..NoOfDevices belongs to
    // ReadSwandelAllConfigs, which these tests do not call.
    const std::string meter_0 = WithLine(kGeneral, "MeterIDIN", "0");
    // Reported by the reader and kept, as with the -1 values of the device file; the range 1..125
    // is likewise checked in ReadSwandelAllConfigs.
    const std::string registers = WithLine(kGeneral, "NumberOfRegisters_1", "-1");
    const std::string no_registers_2 = WithLine(kGeneral, "NumberOfRegisters_2", "");
    const std::string no_marks = WithLine(kGeneral, "EndMark", "");
    // Missing and 0 are two separate paths: the first skips the period block, the second enters it
    // and prints that the default is used.
    const std::string no_period = WithLine(kGeneral, "PollPeriodInSeconds", "");
    const std::string period_0 = WithLine(kGeneral, "PollPeriodInSeconds", "0");
    const Case cases[] = {
        {"every key read",
         ReadSwandelGeneralConfig,
         good.c_str(),
         0,
         {"MeterID IN is Proper ", "Poll period = 5 seconds"},
         {" has no ", "Please Enter"},
         [](const SwandelParams& s) {
             // The period of 5 differs from the default of 30, so the check proves that the file's
             // value was taken.
             const RS485PortConfig& p = s.RS485PortConfig;
             EXPECT_EQ(p.i32_MeterID, 2);
             EXPECT_EQ(p.C8StartMark, "<");
             EXPECT_EQ(p.C8EndMark, ">");
             EXPECT_EQ(p.NumberOfRegisters[0], 2);
             EXPECT_EQ(p.NumberOfRegisters[1], 4);
             EXPECT_EQ(p.i32_SleepRetries, 3);
             EXPECT_EQ(p.i32_PollPeriodSeconds, 5);
         }},
        {"MeterIDIN 0 reported and kept",
         ReadSwandelGeneralConfig,
         meter_0.c_str(),
         0,
         {"Please Enter Proper MeterID IN"},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.RS485PortConfig.i32_MeterID, 0); }},
        {"register count -1 reported and kept",
         ReadSwandelGeneralConfig,
         registers.c_str(),
         0,
         {"Please Enter Proper NumberOfRegisters"},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.RS485PortConfig.NumberOfRegisters[0], -1); }},
        {"a device's register count missing",
         ReadSwandelGeneralConfig,
         no_registers_2.c_str(),
         0,
         {"has no NumberOfRegisters_2; that setting stays empty or 0"},
         {},
         [](const SwandelParams& s) { EXPECT_EQ(s.RS485PortConfig.NumberOfRegisters[1], 0); }},
        {"EndMark missing",
         ReadSwandelGeneralConfig,
         no_marks.c_str(),
         0,
         {"has no EndMark; that setting stays empty or 0"},
         {},
         [](const SwandelParams& s) {
             // The start mark is still read when the end mark is missing; the two keys do not
             // depend on each other.
             EXPECT_EQ(s.RS485PortConfig.C8StartMark, "<");
             EXPECT_EQ(s.RS485PortConfig.C8EndMark, "");
         }},
        // The period is optional: not named when missing.
        {"no poll period",
         ReadSwandelGeneralConfig,
         no_period.c_str(),
         0,
         {},
         {" has no "},
         [](const SwandelParams& s) {
             EXPECT_EQ(s.RS485PortConfig.i32_PollPeriodSeconds, kDefaultPollPeriodSeconds);
         }},
        {"poll period 0",
         ReadSwandelGeneralConfig,
         period_0.c_str(),
         0,
         {"PollPeriodInSeconds = 0 is below 1; 30 is used"},
         {},
         [](const SwandelParams& s) {
             // The 0 stays in the reader's local and does not reach the field. The expected line
             // above spells out 30, so a change of kDefaultPollPeriodSeconds needs that text
             // changed too.
             EXPECT_EQ(s.RS485PortConfig.i32_PollPeriodSeconds, kDefaultPollPeriodSeconds);
         }},
        {"no file", ReadSwandelGeneralConfig, nullptr, -1, {"Swandel: cannot read "}, {}, nullptr},
    };
    for (const Case& c : cases)
        Run(c);
}

}  // namespace
