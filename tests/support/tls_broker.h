// A second real mosquitto broker standing in for the server's external broker:
// a TLS listener with a test CA, server and client certificates made by the
// openssl command-line tool, a password file made by mosquitto_passwd and an
// ACL; beside it a plain loopback listener through which the test plays the
// server (reads the records, publishes commands) without credentials.
//
// Like Broker it lives in the test's private network namespace, so its fixed
// ports never clash with another test.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace gwtest {

// Certificate files made by MakeTestCertificates, all PEM.
struct TlsCertificates {
    std::string dir;
    std::string ca_cert;  // the CA the brokers and clients trust
    std::string ca_key;
    std::string wrong_ca_cert;  // a second CA that signed nothing the broker shows
    std::string server_cert;    // CN/SAN localhost, signed by ca_cert
    std::string server_key;
    std::string other_host_cert;  // SAN gateway-other.invalid, signed by ca_cert
    std::string other_host_key;
    std::string expired_cert;  // SAN localhost, signed by ca_cert, validity over
    std::string expired_key;
    std::string client_cert;  // CN "gateway-client", signed by ca_cert
    std::string client_key;
    std::string client_key_encrypted;  // the same key under the pass phrase below
    std::string client_key_pass_phrase;
};

// Makes a fresh set of certificates in `dir` (created) with the openssl
// command-line tool (EC P-256 keys, so it takes well under a second). Adds a
// gtest failure and returns false when a step fails.
bool MakeTestCertificates(const std::string& dir, TlsCertificates* out);

class TlsBroker {
  public:
    enum class ServerCert { kGood, kOtherHost, kExpired };

    struct Options {
        int tls_port = 8883;    // the external broker's TLS listener
        int plain_port = 1884;  // the test's "server side" listener, anonymous
        std::string bind_address = "127.0.0.1";
        ServerCert server_cert = ServerCert::kGood;
        // true: every TLS client must show a certificate of the CA and its CN
        // becomes its user name (certificate mode); false: user name and
        // password from `users` (password mode).
        bool require_certificate = false;
        // user -> password, written with mosquitto_passwd.
        std::map<std::string, std::string> users;
        // ACL file text for the TLS listener; empty: no ACL (everything allowed).
        std::string acl;
    };

    // `certs` must outlive the broker. `work_dir` empty: a private temporary
    // directory removed by the destructor.
    TlsBroker(const TlsCertificates& certs, Options options, std::string work_dir = "");
    ~TlsBroker();  // always stops the broker
    TlsBroker(const TlsBroker&) = delete;
    TlsBroker& operator=(const TlsBroker&) = delete;

    // Enters the private network namespace, writes the configuration, password
    // and ACL files, starts mosquitto and waits until both listeners accept TCP
    // connections. False (with a gtest failure) when it does not come up.
    bool Start(milliseconds timeout = kMustCome);
    void Stop();
    bool Restart(milliseconds timeout = kMustCome);
    bool Running();
    // Sends `sig` to the broker (SIGSTOP freezes it with its connections
    // open: nothing is answered until SIGCONT).
    bool Signal(int sig);

    int TlsPort() const { return options_.tls_port; }
    int PlainPort() const { return options_.plain_port; }
    const std::string& Host() const { return options_.bind_address; }

    // The broker's own log so far (its stderr; every connection, refusal and
    // TLS error is there).
    std::string Log() const;
    // How often `text` occurs in the broker's log so far.
    int CountLog(const std::string& text) const;

  private:
    bool WriteFiles();

    const TlsCertificates& certs_;
    Options options_;
    std::string work_dir_;
    std::string private_dir_;
    std::unique_ptr<Process> process_;
};

}  // namespace gwtest
