// Ostrel between the local broker and the server's TLS broker: the command
// relay in, the command-response relay out, and the TLS checks that make the
// external link the gateway's security boundary.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "tests/integration/ostrel_rig.h"

namespace {

using namespace gwtest;
using namespace ostrel_rig;
using namespace std::chrono_literals;

class OstrelBridge : public OstrelRig {};

TEST_F(OstrelBridge, CommandsRelayedWholeAndNotRetainedResponsesGoBack) {
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ConnectCollector());
    ASSERT_TRUE(StartOstrel());

    // Longer than any fixed buffer, with a line end that must not reach the
    // log file raw, published retained by the server.
    std::string command = "<,17,WriteRS485Data=1-3-100-";
    while (command.size() < 300)
        command += "00FF-";
    command += "\nforged log line,>";
    ASSERT_TRUE(server.Publish(kCommandExt, command, 2, true));
    auto relayed = collector.WaitFor(kCommandOut);
    ASSERT_TRUE(relayed.has_value());
    EXPECT_EQ(relayed->payload, command);
    EXPECT_FALSE(relayed->retain);
    EXPECT_TRUE(WaitUntil([&] { return Log().find("\\nforged log line") != std::string::npos; }));
    EXPECT_EQ(Log().find("\nforged log line"), std::string::npos);

    // Nothing is stored on the local command topic: a command processor that
    // subscribes again gets no command replayed (a retained one would reach it
    // before anything it publishes itself afterwards).
    MqttCapture late{"127.0.0.1", 1883};
    ASSERT_TRUE(late.Connect());
    ASSERT_TRUE(late.Subscribe(kCommandOut, 2));
    ASSERT_TRUE(late.Sync());
    EXPECT_EQ(late.Count(kCommandOut), 0u);

    // The command processor's response carries its NUL; the server gets the
    // text before it, also while the network status file says down.
    ASSERT_TRUE(root.Write(board::kNetworkStatus, "0\n"));
    const std::string response = "<,17,WriteRS485Data=SUCCESS,2026-12-17 10:00:00,>";
    ASSERT_TRUE(collector.Publish(kResponseIn, response + std::string(1, '\0'), 2));
    auto out = server.WaitFor(kResponseExt);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->payload, response);
    EXPECT_TRUE(ostrel.WaitForOutputLine("Control DO Response Sent Successfully"));
    // A response is not a record: no acknowledgement goes to the collector.
    EXPECT_EQ(collector.Count("IOCard1/K736/C/#"), 0u);
}

TEST_F(OstrelBridge, OwnPublishTopicsAreNeverRelayedAsCommands) {
    // A subscribe filter that also covers the forwarder's own publish topics.
    ASSERT_EQ(
        root.SetConfigValue(kExternalTopics, "externalBrokerSubTopic_0", "\"Gateway/K736/#\""), 1);
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ConnectCollector());
    ASSERT_TRUE(StartOstrel());

    ASSERT_TRUE(collector.Publish(kResponseIn, "<,3,DO=FAIL,2026-12-17 10:00:00,>", 2));
    ASSERT_TRUE(server.WaitFor(kResponseExt).has_value());
    ASSERT_TRUE(server.Publish(kCommandExt, "<,4,READIO,>", 2));
    auto relayed = collector.WaitFor(kCommandOut);
    ASSERT_TRUE(relayed.has_value());
    // Only the server's command came in; the forwarder's own response did not
    // come back as a command.
    EXPECT_EQ(relayed->payload, "<,4,READIO,>");
    EXPECT_EQ(collector.Count(kCommandOut), 1u);
    EXPECT_TRUE(ostrel.WaitForOutputLine("not relayed"));
}

TEST_F(OstrelBridge, CertificateLoginAndSecretsNeverShown) {
    ASSERT_EQ(root.SetConfigValue(kExternalCfg, "enable_username_password", "0"), 1);
    TlsBroker::Options o = PasswordBroker();
    o.require_certificate = true;
    ASSERT_TRUE(StartExternal(o));
    ASSERT_TRUE(ConnectCollector());
    ASSERT_TRUE(StartOstrel());
    ASSERT_TRUE(server.Publish(kCommandExt, "<,9,READALL,>", 1));
    ASSERT_TRUE(collector.WaitFor(kCommandOut).has_value());
    EXPECT_GE(external->CountLog("gateway-client"), 1);

    ASSERT_TRUE(ostrel.Signal(SIGTERM));
    const auto st = ostrel.WaitForExit();
    ASSERT_TRUE(st.has_value());
    EXPECT_TRUE(st->exited);
    EXPECT_EQ(st->code, 0);
    EXPECT_NE(Log().find("OstrelApp: received SIGTERM"), std::string::npos);
    for (const std::string& text : {ostrel.Stdout(), ostrel.Stderr(), Log()})
        EXPECT_EQ(text.find(kPassword), std::string::npos);
}

TEST_F(OstrelBridge, PasswordLoginAlsoKeepsThePasswordSecret) {
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(StartOstrel());
    ASSERT_TRUE(WaitUntil(
        [&] { return Log().find("Connected to the external broker") != std::string::npos; }));
    for (const std::string& text : {ostrel.Stdout(), ostrel.Stderr(), Log()})
        EXPECT_EQ(text.find(kPassword), std::string::npos);
}

TEST_F(OstrelBridge, EncryptedKeyWithoutPassPhraseFailsAtOnce) {
    ASSERT_EQ(root.SetConfigValue(kExternalCfg, "enable_username_password", "0"), 1);
    ASSERT_EQ(root.SetConfigValue(kExternalCfg, "PrivateKeyPath",
                                  std::string("\"") + kCertDir + "/client-encrypted.key\""),
              1);
    TlsBroker::Options o = PasswordBroker();
    o.require_certificate = true;
    ASSERT_TRUE(StartExternal(o));
    ASSERT_TRUE(ostrel.Start("Ostrel", {"OstrelApp"}));
    // No prompt, no hang: the attempt fails with the reason in the log.
    ASSERT_TRUE(ostrel.WaitForOutputLine(" res_mosq2_connect : "));
    EXPECT_EQ(ostrel.CountOutput(" res_mosq2_connect : 0"), 0);
    EXPECT_TRUE(WaitUntil(
        [&] { return Log().find("is encrypted and no pass phrase") != std::string::npos; }));
    EXPECT_TRUE(ostrel.Running());
}

// A site that has not put its certificate files in place is told which file
// is missing, where it was looked for and why, and the daemon idles.
TEST_F(OstrelBridge, MissingCertificateIsNamedWithItsCause) {
    ASSERT_EQ(root.SetConfigValue(kExternalCfg, "rootCAPath",
                                  std::string("\"") + kCertDir + "/site-ca.crt\""),
              1);
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ostrel.Start("Ostrel", {"OstrelApp"}));
    EXPECT_TRUE(WaitUntil([&] { return Log().find("OstrelApp idle") != std::string::npos; }));
    const std::string where = root.Path(std::string(kCertDir) + "/site-ca.crt") +
                              " (below GATEWAY_ROOT " + root.Dir() + "): No such file";
    EXPECT_NE(Log().find("cannot read rootCAPath " + where), std::string::npos) << Log();
    EXPECT_NE(ostrel.Stderr().find("cannot read rootCAPath " + where), std::string::npos);
    EXPECT_EQ(ostrel.CountOutput("res_mosq2_connect"), 0);
}

// A server certificate that does not verify: the failed connect is logged
// with the TLS library's reason, not only a number.
TEST_F(OstrelBridge, TlsRefusalIsLoggedWithItsReason) {
    // A CA that did not sign the broker's certificate.
    ASSERT_EQ(root.SetConfigValue(kExternalCfg, "rootCAPath",
                                  std::string("\"") + kCertDir + "/client.crt\""),
              1);
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ostrel.Start("Ostrel", {"OstrelApp"}));
    EXPECT_TRUE(WaitUntil([&] {
        const std::string log = Log();
        const size_t at = log.find("External broker connect failed");
        return at != std::string::npos &&
               log.find("certificate verify failed", at) != std::string::npos;
    })) << Log();
}

// With none of its own files the forwarder does not start, and says where it
// looked.
TEST_F(OstrelBridge, NoConfigurationAtAllMeansNoStart) {
    std::filesystem::remove_all(root.Path("/root/OstrelAppComponent/etc/Config"));
    ASSERT_TRUE(ostrel.Start("Ostrel", {"OstrelApp"}));
    const auto st = ostrel.WaitForExit();
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(*st, (ExitStatus{true, 1, 0}));
    EXPECT_TRUE(ostrel.WaitForOutputLine(
        "OstrelApp: none of its configuration files could be read (looked in " +
        root.Path("/root/OstrelAppComponent/etc/Config/") + " (below GATEWAY_ROOT " + root.Dir() +
        ")); not starting"));
    EXPECT_TRUE(ostrel.WaitForOutputLine("OstrelApp: cannot read " +
                                         root.Path("/root/OstrelAppComponent/etc/Config/"
                                                   "externalTopics.cfg") +
                                         " (below GATEWAY_ROOT " + root.Dir() + ")"));
}

TEST_F(OstrelBridge, PlainTextNeedsItsOwnOptIn) {
    ASSERT_EQ(root.SetConfigValue(kExternalCfg, "enable_tls_ca_certificate", "0"), 1);
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ostrel.Start("Ostrel", {"OstrelApp"}));
    ASSERT_TRUE(WaitUntil([&] { return Log().find("needs TLS") != std::string::npos; }));
    // Nothing was attempted; the daemon idles holding its instance socket.
    EXPECT_TRUE(WaitUntil([&] { return Log().find("OstrelApp idle") != std::string::npos; }));
    EXPECT_EQ(ostrel.CountOutput("res_mosq2_connect"), 0);
    EXPECT_TRUE(ostrel.Running());
    Process second;
    ASSERT_TRUE(second.Start("Ostrel", {"OstrelApp"}));
    const auto st = second.WaitForExit();
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(st->code, 1);
    EXPECT_TRUE(second.WaitForOutputLine("Client able to connect to Daemon"));
}

TEST_F(OstrelBridge, EnableMQTTCommandStopsRelayingButCommandsStillFlowIn) {
    ASSERT_TRUE(root.Write(kFixedPacket, "EnableJSON = 0;\nEnableMQTTCommand = 1;\n"));
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ConnectCollector());
    ASSERT_TRUE(ostrel.Start("Ostrel", {"OstrelApp"}));
    // Ready with its external subscription alone: the local client subscribes
    // nothing in this mode.
    ASSERT_TRUE(WaitUntil([&] { return external->CountLog("Sending SUBACK to auto-") >= 1; }));
    ASSERT_TRUE(ostrel.WaitForOutputLine("On connect mosq1"));
    EXPECT_EQ(ostrel.CountOutput("Subscribing mosq1_local_cfg"), 0);
    ASSERT_TRUE(server.Publish(kCommandExt, "<,5,SYS_REBOOT=1,>", 2));
    auto relayed = collector.WaitFor(kCommandOut);
    ASSERT_TRUE(relayed.has_value());
    EXPECT_EQ(relayed->payload, "<,5,SYS_REBOOT=1,>");
    // Rows are neither relayed nor acknowledged: the broker hands the row to
    // the rig's client and to nobody else.
    EXPECT_EQ(PublishRowAndCountDeliveries(), 1);
    EXPECT_EQ(collector.Count(topic::kDIOSendStatus), 0u);
    EXPECT_EQ(server.Count(topic::kExternalDIO), 0u);
}

TEST_F(OstrelBridge, PlainTextOptInWarnsAndNeverSendsTheLogin) {
    ASSERT_EQ(root.SetConfigValue(kExternalCfg, "enable_tls_ca_certificate", "0"), 1);
    ASSERT_EQ(root.SetConfigValue(kExternalCfg, "enable_plain_text_connection", "1"), 1);
    ASSERT_EQ(root.SetConfigValue(kExternalCfg, "port", "1884"), 1);  // the plain listener
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ConnectCollector());
    ASSERT_TRUE(ostrel.Start("Ostrel", {"OstrelApp"}));
    ASSERT_TRUE(WaitUntil(
        [&] { return Log().find("Connected to the external broker") != std::string::npos; }));
    EXPECT_NE(Log().find("WARNING: the external broker connection runs without TLS"),
              std::string::npos);
    EXPECT_EQ(external->CountLog("u'gateway'"), 0);
    ASSERT_TRUE(WaitReady(ostrel, {nullptr, &local, external.get()}));
    ASSERT_TRUE(server.Publish(kCommandExt, "<,6,READIO,>", 1));
    EXPECT_TRUE(collector.WaitFor(kCommandOut).has_value());
}

// A server that cannot prove it is the configured host is never talked to.
struct Refusal {
    const char* name;
    TlsBroker::ServerCert server_cert;
    const char* ca_file;  // in the certificate directory
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class OstrelTlsRefusal : public OstrelRig, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OstrelTlsRefusal, ConnectionRefusedAndNothingSent) {
    const Refusal& r = GetParam();
    ASSERT_EQ(root.SetConfigValue(kExternalCfg, "rootCAPath",
                                  std::string("\"") + kCertDir + "/" + r.ca_file + "\""),
              1);
    TlsBroker::Options o = PasswordBroker();
    o.server_cert = r.server_cert;
    ASSERT_TRUE(StartExternal(o));
    ASSERT_TRUE(ConnectCollector());
    ASSERT_TRUE(ostrel.Start("Ostrel", {"OstrelApp"}));
    // The client ends the handshake with an alert (the broker logs it), in
    // the first connect or in the loop right after it.
    ASSERT_TRUE(WaitUntil([&] {
        return external->CountLog("OpenSSL Error") > 0 ||
               ostrel.CountOutput("res_mosq2_connect : 8") > 0;
    }));
    // Neither the login nor any record reaches the broker. Whether the
    // forwarder has subscribed on the local broker yet depends on when the
    // handshake failed: when it took the row, it answers the collector
    // (after any publish to the server), otherwise the row went to the rig's
    // client alone.
    const int deliveries = PublishRowAndCountDeliveries();
    ASSERT_GE(deliveries, 1);
    if (deliveries > 1) {
        EXPECT_TRUE(collector.WaitFor(topic::kDIOSendStatus).has_value());
    }
    EXPECT_EQ(server.Count(topic::kExternalAll), 0u);
    EXPECT_EQ(external->CountLog("as gateway"), 0);
    EXPECT_EQ(external->CountLog("u'gateway'"), 0);
    EXPECT_EQ(ostrel.CountOutput("On connect mosq2"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, OstrelTlsRefusal,
    ::testing::Values(Refusal{"WrongCa", TlsBroker::ServerCert::kGood, "wrong-ca.crt"},
                      Refusal{"OtherHostName", TlsBroker::ServerCert::kOtherHost, "ca.crt"},
                      Refusal{"Expired", TlsBroker::ServerCert::kExpired, "ca.crt"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
