// The HTTP forwarder against an HTTPS server whose certificate comes from a
// test CA placed as the root tree's CA bundle: peer and host are verified,
// and credentials go out in headers but never into the output or the log.
#include "tests/integration/quenby_rig.h"
#include "tests/support/tls_broker.h"

namespace quenbytest {
namespace {

using namespace gwtest;

const char* const kPacket = "<,SITE0001,2024-03-01 10:15:00,21,9,1.0_2.0,1-0-1-1,0,>";

class QuenbyHttps : public QuenbyRig {
  protected:
    void SetUp() override {
        QuenbyRig::SetUp();
        ASSERT_TRUE(MakeTestCertificates(root.Path("/tmp/certs"), &certs));
    }

    // Serves HTTPS with `cert`/`key` and points Quenby at it.
    void ServeTls(const std::string& cert, const std::string& key) {
        HttpServer::Options options;
        options.cert_file = cert;
        options.key_file = key;
        tls = std::make_unique<HttpServer>(options);
        ASSERT_TRUE(tls->Start());
        SetServerUrl(tls->Url("/secure"));
    }

    void TrustOnly(const std::string& ca_file) {
        ASSERT_TRUE(root.Write(board::kCaBundle, ReadFileText(ca_file).value_or("")));
    }

    int ForwardStatus() {
        auto ack = Forward(kDIO, kPacket);
        if (!ack) {
            return -1;
        }
        if (AckTime(ack->payload, "2024-03-01 10:15:00", 21, 255) != "") {
            return 255;
        }
        return AckTime(ack->payload, "2024-03-01 10:15:00", 21, 0) != "" ? 0 : -1;
    }

    TlsCertificates certs;
    std::unique_ptr<HttpServer> tls;
};

TEST_F(QuenbyHttps, BearerTokenOverVerifiedTls) {
    const std::string token = "tok-3f9a1c77e2";
    Set(kServerCfg, "httpauthenable", "2");
    Set(kServerCfg, "BearerToken", "\"" + token + "\"");
    TrustOnly(certs.ca_cert);
    ServeTls(certs.server_cert, certs.server_key);
    StartQuenby();
    EXPECT_EQ(ForwardStatus(), 255);
    ASSERT_EQ(tls->Count(), 1u);
    const HttpRequest request = tls->Requests()[0];
    EXPECT_EQ(request.Header("Authorization"), "Bearer " + token);
    EXPECT_EQ(request.path, "/secure");
    EXPECT_EQ(request.Header("Accept"), "*/*");
    EXPECT_EQ(quenby.CountOutput(token), 0);
    EXPECT_EQ(root.Read(kLogFile).value_or("").find(token), std::string::npos);
}

TEST_F(QuenbyHttps, BasicAuthenticationOverVerifiedTls) {
    Set(kServerCfg, "httpauthenable", "1");
    Set(kServerCfg, "username", "\"gateway\"");
    Set(kServerCfg, "password", "\"s3cr3t-pw\"");
    TrustOnly(certs.ca_cert);
    ServeTls(certs.server_cert, certs.server_key);
    StartQuenby();
    EXPECT_EQ(ForwardStatus(), 255);
    ASSERT_EQ(tls->Count(), 1u);
    // base64("gateway:s3cr3t-pw")
    EXPECT_EQ(tls->Requests()[0].Header("Authorization"), "Basic Z2F0ZXdheTpzM2NyM3QtcHc=");
    EXPECT_EQ(quenby.CountOutput("s3cr3t-pw"), 0);
    EXPECT_EQ(root.Read(kLogFile).value_or("").find("s3cr3t-pw"), std::string::npos);
}

TEST_F(QuenbyHttps, UntrustedOrWrongHostCertificateIsNotDelivered) {
    struct Case {
        const char* what;
        std::string trusted_ca;
        std::string cert;
        std::string key;
    };
    const Case cases[] = {
        {"server certificate of another CA", certs.wrong_ca_cert, certs.server_cert,
         certs.server_key},
        {"certificate of another host", certs.ca_cert, certs.other_host_cert, certs.other_host_key},
        {"expired certificate", certs.ca_cert, certs.expired_cert, certs.expired_key},
    };
    int rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrustOnly(c.trusted_ca);
        ServeTls(c.cert, c.key);
        StartQuenby();
        EXPECT_EQ(ForwardStatus(), 0);
        EXPECT_EQ(tls->Count(), 0u);
        // Released at the broker before the stop: not handed over again to
        // the next start.
        ASSERT_TRUE(WaitForwarderReleased(++rows));
        quenby.Stop();
    }
}

}  // namespace
}  // namespace quenbytest
