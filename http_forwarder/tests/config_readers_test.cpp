// Configuration readers of the forwarder: list files, format switches, JSON
// keys and field lists by source position, topics, input counts and
// register maps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "forwarding/json_config.h"
#include "forwarding/register_maps.h"
#include "forwarding/shared_config.h"
#include "forwarding/shared_utilities.h"
#include "http_forwarder/quenby_config.h"
#include "records/record_tokens.h"

namespace gw::http {
namespace {

class ConfigReaders : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/gwcfgXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

    std::string File(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    std::string dir_;
};

TEST_F(ConfigReaders, ListFileEntries) {
    std::vector<std::string> entries;
    const std::string path = File("list.cfg",
                                  "  DIValues1\n# comment\n   # indented comment\n\n"
                                  "RS485Key\t \t\nName #note\nx\r\nLast  ");
    ASSERT_EQ(ParseContentFromConfigFile(&entries, path, 130), 6);
    EXPECT_EQ(entries,
              (std::vector<std::string>{"DIValues1", "", "RS485Key", "Name", "x\r", "Last"}));
    // Long lines arrive in pieces of 499 characters.
    const std::string long_path =
        File("long.cfg", std::string(600, 'a') + "\n" + std::string(499, 'b') + "\n");
    ASSERT_EQ(ParseContentFromConfigFile(&entries, long_path, 130), 4);
    EXPECT_EQ(entries[0], std::string(499, 'a'));
    EXPECT_EQ(entries[1], std::string(101, 'a'));
    EXPECT_EQ(entries[2], std::string(499, 'b'));
    EXPECT_EQ(entries[3], "");
    // Never more entries than the caller has room for.
    EXPECT_EQ(ParseContentFromConfigFile(&entries, File("many.cfg", "a\nb\nc\nd\n"), 3), 3);
    EXPECT_EQ(ParseContentFromConfigFile(&entries, dir_ + "/missing.cfg", 130), -1);
    EXPECT_EQ(ParseContentFromConfigFile(nullptr, path, 130), -1);
    EXPECT_EQ(ParseContentFromConfigFile(&entries, File("empty.cfg", ""), 130), 0);
}

TEST_F(ConfigReaders, FixedPacketSwitches) {
    JsonConfig config;
    EXPECT_EQ(ReadFixedPacketConfig(config, File("fp.cfg",
                                                 "EnableJSON = 1;\nEnableNewLineCharacter = 1;\n"
                                                 "BlockSeperatorCharacter = \"#\";\n"
                                                 "MultiblockEnable = 1;\nBoolTrue = \"on\";\n"
                                                 "EnableCustomChar = 1;\nStartMark = \"<<\";\n")),
              0);
    EXPECT_EQ(config.ui32_DataFormatToSend, 1u);
    EXPECT_EQ(config.BlockSeparatorCharacter, "#");
    EXPECT_EQ(config.BoolTrue, "on");
    EXPECT_EQ(config.BoolFalse, "");
    EXPECT_EQ(config.i8_EnableCustomChar, 1);
    EXPECT_EQ(config.StartMark, "<<");
    // A required switch missing (here written as a string) stops the reading.
    JsonConfig partial;
    EXPECT_EQ(ReadFixedPacketConfig(partial, File("fp2.cfg",
                                                  "EnableJSON = \"1\";\nEnableNewLineCharacter = 1;"
                                                  "\nBoolTrue = \"on\";\n")),
              -1);
    EXPECT_EQ(partial.ui32_DataFormatToSend, 0u);
    EXPECT_EQ(partial.ui32_EnableNewLineCharacter, 0u);
    EXPECT_EQ(partial.BoolTrue, "");
    EXPECT_EQ(ReadFixedPacketConfig(partial, dir_ + "/missing.cfg"), -1);
}

TEST_F(ConfigReaders, JsonKeysAndFieldListsBySourcePosition) {
    const std::string aio = File("aio.cfg",
                                 "SiteID = \"site\";\nAIValues1 = \"a1\";\n"
                                 "AIValues2 = 7;\nAIValues5 = \"a5\";\n");
    const std::string dio = File("dio.cfg", "this is not libconfig");
    const std::string rtd = File("rtd.cfg", "SiteID = \"s\";\n");
    const std::string index = File("index.cfg", "SiteID\n#x\nAIValues1\nsiteid\n");
    auto read = [&](uint32_t sources) {
        JsonConfig config;
        config.ui32_NoOfSources = sources;
        config.JsonConfigAIO.InputCount = 4;
        ReadJsonParameters(config, "", aio, dio, rtd, rtd, rtd, rtd);
        ReadJsonParametersIndex(config, "", index, index, index, index, index, index);
        return config;
    };
    JsonConfig two = read(2);  // position 1 only: the analog layout
    EXPECT_EQ(two.JsonConfigAIO.Key("SiteID"), "site");
    EXPECT_EQ(two.JsonConfigAIO.Key("AIRecordNumber"), "NA");
    EXPECT_EQ(two.JsonConfigAIO.ValueKeys[0], "a1");
    EXPECT_EQ(two.JsonConfigAIO.ValueKeys[1], "NA");  // not a string
    EXPECT_EQ(two.JsonConfigAIO.ValueKeys[3], "NA");
    EXPECT_EQ(two.JsonConfigAIO.ValueKeys[4], "");  // beyond the input count: not looked up
    EXPECT_EQ(two.JsonConfigAIO.FieldList,
              (std::vector<std::string>{"SiteID", "AIValues1", "siteid"}));
    EXPECT_TRUE(two.JsonConfigDIO.FieldList.empty());
    // An unreadable key file at position 2 leaves every later key file
    // unread, while all field lists are still read.
    JsonConfig seven = read(7);
    EXPECT_EQ(seven.JsonConfigAIO.Key("SiteID"), "site");
    EXPECT_EQ(seven.JsonConfigRTD.Key("SiteID"), "");
    EXPECT_EQ(seven.JsonConfigSNMP.FieldList.size(), 3u);
    EXPECT_TRUE(read(0).JsonConfigAIO.FieldList.empty());
}

TEST_F(ConfigReaders, MosquittoClientTopics) {
    std::string text = "QOS = 1;\nNoOfSubscribeTopics = 25;\n";
    for (int n = 1; n <= 25; ++n) {
        if (n != 3) {
            text += "SubscribeTopic" + std::to_string(n) + " = \"t/" + std::to_string(n) + "\";\n";
        }
    }
    QuenbyConfig config;
    EXPECT_EQ(ReadMosquittoClientCfg(config, File("mqtt.cfg", text)), -1);  // no publish count
    EXPECT_EQ(config.MosquittoClientcfg.QOS, 1);
    EXPECT_EQ(config.MosquittoClientcfg.SubscribeTopic[1], "t/2");
    EXPECT_EQ(config.MosquittoClientcfg.SubscribeTopic[2], "");
    EXPECT_EQ(config.MosquittoClientcfg.SubscribeTopic[19], "t/20");  // 21..25 ignored
    QuenbyConfig complete;
    EXPECT_EQ(ReadMosquittoClientCfg(complete, File("mqtt2.cfg",
                                                    "NoOfSubscribeTopics = 1;\n"
                                                    "SubscribeTopic1 = \"a\";\n"
                                                    "NoOfHTTPPublishTopics = 1;\n"
                                                    "HTTPSendPublishTopic1 = \"b\";\n")),
              0);
    EXPECT_EQ(complete.MosquittoClientcfg.HTTPSendPublishTopic[0], "b");
}

TEST_F(ConfigReaders, ServerSettingsAndTheirLimits) {
    QuenbyConfig config;
    const std::string path = File(
        "server.cfg",
        "HTTPServerURL = \"https://example.invalid/x\";\n"
        "httpauthenable = \"2\";\nContentType = \"" +
            std::string(120, 'c') + "\";\nServerDNSLookupTime = 9;\nEnableSecondaryServer = 1;\n");
    EXPECT_EQ(ReadCommonServerClientCfg(config, path), 0);
    EXPECT_EQ(ReadServerClientCfg(config, path), 0);
    EXPECT_EQ(config.ServerClientCfg.pc8_HTTPServerURL, "https://example.invalid/x");
    EXPECT_EQ(config.ServerClientCfg.httpauthenable, 0);  // a string is not an integer
    EXPECT_EQ(config.ServerClientCfg.ContentType.size(), 99u);
    EXPECT_EQ(config.ServerClientCfg.i32_DNSLookupTime, 9);
    EXPECT_EQ(config.ServerClientCfg.EnableSecondaryServer, 1);
    QuenbyConfig generic;
    EXPECT_EQ(
        ReadGenericCfg(generic, File("generic.cfg", "LogFileDir = \"" + std::string(250, 'd') +
                                                        "\";\nDefaultTimeInFailCase = \"x/\";\n")),
        0);
    EXPECT_EQ(generic.Genericcfg.LogFileDir.size(), 199u);
    EXPECT_EQ(generic.Genericcfg.ps_defaultTime, "x");
}

TEST(UrlForDisplay, CredentialsAreMaskedAndTheRestKept) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:secret@host:8080/path?q=1", "http://***@host:8080/path?q=1"},
        {"https://user@host/", "https://***@host/"},
        {"http://us@er:pa@ss@host/x", "http://***@host/x"},
        {"user:secret@host/x", "***@host/x"},
        {"http://host/mail?to=a@b", "http://host/mail?to=a@b"},
        {"http://host#frag@x", "http://host#frag@x"},
        {"http://host:8080/path", "http://host:8080/path"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases) {
        EXPECT_EQ(UrlForDisplay(url), shown) << url;
    }
}

TEST_F(ConfigReaders, InputCountsAndEnableFlags) {
    JsonConfig config;
    EXPECT_EQ(ReadAInputConfig(config, File("ai.cfg",
                                            "NoOfAInput = 12;\nAInput1Enable = 1;\n"
                                            "AInput3Enable = 257;\nAInput4Enable = 256;\n"
                                            "AInput11Enable = 1;\n")),
              0);
    EXPECT_EQ(config.JsonConfigAIO.InputEnable[0], 1);
    EXPECT_EQ(config.JsonConfigAIO.InputEnable[1], 0);
    EXPECT_EQ(config.JsonConfigAIO.InputEnable[2], 1);  // low 8 bits of 257
    EXPECT_EQ(config.JsonConfigAIO.InputEnable[3], 0);
    EXPECT_EQ(ReadDInputConfig(config, File("di.cfg", "DInput1Enable = 1;\n")), 0);
    EXPECT_EQ(config.JsonConfigDIO.InputEnable[0], 0);  // no digital count read before
    EXPECT_EQ(ReadDataSourcesConfig(config, File("src.cfg", "NoOfSources = 7;\n")), 0);
    EXPECT_EQ(config.ui32_NoOfSources, 7u);
    EXPECT_EQ(ReadDataSourcesConfig(config, File("src2.cfg", "Other = 1;\n")), -1);
    RecordTokenIndexes indexes;
    EXPECT_EQ(ReadDBCtrlConfig(indexes, File("ctrl.cfg",
                                             "EMeterRS485RecordNumberIndex = 3;\n"
                                             "EMeterRS485RecordTimeStampIndex = 2;\n")),
              0);
    EXPECT_EQ(indexes.ui16_HTTPRecordIndex, 3);
    EXPECT_EQ(indexes.ui16_EmeterTimeStampIndex, 2);
}

TEST_F(ConfigReaders, RegisterMapsAreBounded) {
    RS485PortConfig ports;
    std::string text =
        "NoOfDevices = 2;\nNoOfEMetersInLine2 = 150;\nNumberOfRegisterMaps_1 = 25;\n"
        "Key_1_1 = \"power\";\nSelectRegister_1_1 = 40001;\nRegisterCount_1_1 = 2;\n"
        "DataType_1_1 = 1;\n";
    EXPECT_EQ(ReadEnergyMeterConfigs2(ports, File("line2.cfg", text)), 0);
    EXPECT_EQ(ports[1].i32_NoOfMetersPerLine, kMaxMetersPerLine);
    EXPECT_EQ(ports[1].NumOfRegisterMapsPerMeter[0], kMaxRegisterMapsPerMeter);
    EXPECT_EQ(ports[1].Maps[0][0].Key, "power");
    EXPECT_EQ(ports[1].Maps[0][0].SelectRegister, 40001);
    EXPECT_EQ(ports[0].i32_NoOfMetersPerLine, 0);
    EXPECT_EQ(ReadEnergyMeterConfigs(ports, dir_ + "/missing.cfg"), -1);
}

TEST_F(ConfigReaders, StrictNumberParsers) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // The limits are those of the board's 32-bit strtol on every build.
    const Case cases[] = {{"123", 123},       {"12a", -1},
                          {"", -1},           {"4294967296", -1},
                          {"-5", -5},         {"2147483647", 2147483647},
                          {"2147483648", -1}, {"-2147483648", INT32_MIN},
                          {"-2147483649", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(qv_strtol(c.text, 10), c.value) << c.text;
    }
    const Case leading[] = {{"42,x", 42},
                            {" -7", -7},
                            {"4294967296", INT32_MAX},
                            {"-4294967296", INT32_MIN},
                            {"99999999999999999999", INT32_MAX},
                            {"x1", 0}};
    for (const Case& c : leading) {
        EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
    }
    EXPECT_EQ(qv_strtoll("99999999999999999999", 10), -1);
    EXPECT_EQ(qv_strtof(""), 0.0f);
    EXPECT_EQ(qv_strtof("1.5x"), -1.0f);
    std::string values = "12.5_3.75";
    ReplaceUnderscoreWithHyphen(values);
    EXPECT_EQ(values, "12.5-3.75");
}

}  // namespace
}  // namespace gw::http
