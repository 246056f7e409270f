// The MQTT forwarder's own configuration files: values, missing keys, short
// topic tables and the password that is never printed.
#include "mqtt_forwarder/broker_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mqtt_forwarder/ostrel_config.h"

namespace gw::mqtt {
namespace {

// Gives each test its own temporary directory, so files written by one test cannot be read by
// another.
class BrokerConfigFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // Removed so that a value inherited from the caller's environment cannot affect the run.
        unsetenv("GATEWAY_ROOT");
        // An array and not a pointer to a literal, because mkdtemp writes the generated name over
        // the X characters.
        char tmpl[] = "/tmp/gwcfgXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string File(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        // The stream is a temporary that is destroyed at the end of this statement, so the text is
        // flushed and closed before a reader opens the path.
        std::ofstream(path) << text;
        return path;
    }

    std::string dir_;
};

// One file feeds both readers, and the record must end up with the values of both.
TEST_F(BrokerConfigFiles, ExternalBrokerAndTlsPathsWithoutShowingThePassword) {
    const std::string path =
        File("ext.cfg",
             "host = \"server.example\";\nport = 8883;\nkeepalive = 30;\n"
             "sub_qos = 2;\nenable_username_password = 1;\n"
             "enable_tls_ca_certificate = 1;\nusername = \"gw\";\n"
             "password = \"s3cret-value\";\nrootCAPath = \"/c/ca.crt\";\n"
             "ClientCertPath = \"/c/cl.crt\";\nPrivateKeyPath = \"/c/cl.key\";\n");
    BrokerConfig cfg;
    // The capture spans both calls, so a password printed by either reader would be found.
    testing::internal::CaptureStdout();
    ASSERT_EQ(ReadexternalBrokerCfg(cfg, path), 0);
    ASSERT_EQ(ReadexternalBrokerTLSCfg(cfg, path), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("s3cret-value"), std::string::npos);
    EXPECT_EQ(cfg.host, "server.example");
    EXPECT_EQ(cfg.port, 8883);
    EXPECT_EQ(cfg.keepalive, 30);
    EXPECT_EQ(cfg.sub_qos, 2);
    EXPECT_EQ(cfg.username, "gw");
    EXPECT_EQ(cfg.password, "s3cret-value");
    EXPECT_EQ(cfg.rootCAPath, "/c/ca.crt");
    // The key in the file is ClientCertPath while the member has a longer name; this check ties
    // the two together.
    EXPECT_EQ(cfg.ClientCertificatePath, "/c/cl.crt");
    EXPECT_EQ(cfg.PrivateKeyPath, "/c/cl.key");
    // The file has no key for this switch, so the cleared value must remain.
    EXPECT_EQ(cfg.enable_plain_text_connection, 0);
}

// The file does hold a user name and password, so empty members show that the switch, not a
// missing key, kept them out.
TEST_F(BrokerConfigFiles, CredentialsOnlyReadWhenEnabled) {
    const std::string path = File("ext.cfg",
                                  "enable_username_password = 0;\nusername = \"gw\";\n"
                                  "password = \"pw\";\n");
    BrokerConfig cfg;
    testing::internal::CaptureStdout();
    ASSERT_EQ(ReadexternalBrokerCfg(cfg, path), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Username and password is not enabled"), std::string::npos);
    EXPECT_TRUE(cfg.username.empty());
    EXPECT_TRUE(cfg.password.empty());
}

// The topic count sets the table size, not the number of keys found. With a count of 3 and keys 0
// and 2, slot 1 stays empty and "c" keeps index 2; closing the gap would shift topics to other
// slots, and the relay finds its topics by slot number.
TEST_F(BrokerConfigFiles, TopicTablesKeepSlotsOfMissingKeysEmpty) {
    const std::string path = File("topics.cfg",
                                  "NoOfSubscribeTopics = 3;\nNoOfPublishTopics = 2;\n"
                                  "externalBrokerSubTopic_0 = \"a/#\";\n"
                                  "externalBrokerSubTopic_2 = \"c\";\n"
                                  "externalBrokerPubTopic_0 = \"p0\";\n");
    BrokerConfig cfg;
    testing::internal::CaptureStdout();
    ASSERT_EQ(ReadexternalBrokerTopicCfg(cfg, path), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No 'externalBrokerSubTopic_1' setting in configuration file"),
              std::string::npos);
    // An assertion that stops the test, since the lines below dereference what TopicAt returns.
    ASSERT_EQ(cfg.sub_topic.size(), 3u);
    EXPECT_EQ(*TopicAt(cfg.sub_topic, 0), "a/#");
    EXPECT_EQ(TopicAt(cfg.sub_topic, 1), nullptr);
    EXPECT_EQ(*TopicAt(cfg.sub_topic, 2), "c");
    EXPECT_EQ(TopicAt(cfg.pub_topic, 1), nullptr);  // key missing
    EXPECT_EQ(TopicAt(cfg.pub_topic, 6), nullptr);  // beyond the table
}

TEST_F(BrokerConfigFiles, UnreadableFilesLeaveRecordsCleared) {
    GenericConfig generic;
    BrokerConfig broker;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadGenericcfg(generic, dir_ + "/missing.cfg"), -1);
    EXPECT_EQ(ReadInternalBrokerCfg(broker, File("bad.cfg", "port = ;\n")), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("bad.cfg:1 - "), std::string::npos);
    EXPECT_TRUE(generic.LogFileDir.empty());
    EXPECT_EQ(broker.port, 0);
}

TEST_F(BrokerConfigFiles, GenericLogLocation) {
    GenericConfig generic;
    ASSERT_EQ(ReadGenericcfg(generic, File("gen.cfg",
                                           "LogFileDir = \"/tmp/Log/O/\";\n"
                                           "LogFile = \"o.txt\";\n")),
              0);
    // The directory setting carries its own closing slash; the two values are joined with nothing
    // between them.
    EXPECT_EQ(generic.LogFileDir + generic.LogFileName, "/tmp/Log/O/o.txt");
}

// EnableJSON is left out on purpose: the call must still return 0, report the missing key and read
// the switches that are present.
TEST_F(BrokerConfigFiles, FixedPacketSwitchesAreEachOptional) {
    OstrelConfigRecord config;
    testing::internal::CaptureStdout();
    ASSERT_EQ(ReadFixedPacketConfig(config, File("fp.cfg",
                                                 "EnableNewLineCharacter = 1;\n"
                                                 "EnableMQTTCommand = 1;\n"
                                                 "BlockSeperatorCharacter = \"#;:x\";\n")),
              0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No 'EnableJSON' setting in"), std::string::npos);
    EXPECT_EQ(config.JsonConfig.ui32_DataFormatToSend, 0u);
    EXPECT_EQ(config.JsonConfig.ui32_EnableNewLineCharacter, 1u);
    EXPECT_EQ(config.ui32_EnableMQTTCommand, 1u);
    // Four characters are configured and three are kept, so the "x" is dropped.
    EXPECT_EQ(config.JsonConfig.BlockSeparatorCharacter, "#;:");
}

// Reads the host and nothing else. A file that parses gives 0 even when the host is missing or is
// a number; a broken or absent file gives -1.
TEST_F(BrokerConfigFiles, ExternalHostAlone) {
    struct Case {
        const char* text;  // nullptr: no file
        int rc;
        const char* host;
    };
    const Case cases[] = {
        {"host = \"server.example\";\nport = 8883;\n", 0, "server.example"},
        {"port = 8883;\n", 0, "kept"},
        {"host = 17;\n", 0, "kept"},
        {"host = ", -1, "kept"},
        {nullptr, -1, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        const std::string path = dir_ + "/host.cfg";
        // Clears the file of the previous case; otherwise the case without text would read that
        // one instead of finding nothing.
        std::filesystem::remove(path);
        if (c.text != nullptr)
            File("host.cfg", c.text);
        BrokerConfig cfg;
        // Preset values show what the reader leaves alone: "kept" must survive each case without a
        // usable host, and port must stay 1 even in the cases whose file sets 8883.
        cfg.host = "kept";
        cfg.port = 1;
        EXPECT_EQ(ReadexternalBrokerHostCfg(cfg, path), c.rc);
        EXPECT_EQ(cfg.host, c.host);
        EXPECT_EQ(cfg.port, 1);
    }
}

}  // namespace
}  // namespace gw::mqtt
