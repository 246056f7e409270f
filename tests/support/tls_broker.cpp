/*
 * Makes test certificates with openssl and runs a mosquitto broker that uses them.
 * MakeTestCertificates creates the authorities first and then the leaves they sign.
 * TlsBroker::Start enters the network namespace, has WriteFiles turn the options into password,
 * ACL and configuration files, launches the broker and waits for both listeners. Restart goes
 * through the same path, so the files are written anew each time, in the same directory. The
 * broker's process object outlives Stop, which keeps its log readable until the next launch.
 */
#include "tests/support/tls_broker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/support/broker.h"
#include "tests/support/netns.h"
#include "tests/support/wait.h"

namespace gwtest {
namespace {

// Runs one tool to its end; output goes to files in `dir`.
bool RunTool(const std::string& dir, const std::string& program,
             const std::vector<std::string>& args) {
    Process p;
    Process::Options o;
    o.output_dir = dir + "/tool-output";
    MakeDirs(o.output_dir);
    if (!p.Start(program, args, o))
        return false;
    const auto st = p.WaitForExit(kMustCome);
    // A tool counts as successful only if it ended in time, exited by itself and returned 0; its
    // stderr goes into the failure message.
    if (!st || !st->exited || st->code != 0) {
        ADD_FAILURE() << program << " failed (" << (st ? st->Describe() : "timeout")
                      << "): " << p.Stderr();
        return false;
    }
    return true;
}

// -nodes leaves the keys unencrypted, so the broker can load them without asking for a pass
// phrase.
const std::vector<std::string> kEcKey = {"-newkey", "ec", "-pkeyopt",
                                         "ec_paramgen_curve:prime256v1", "-nodes"};

// Works on its own copy of the first list, so calls can be nested to put kEcKey between other
// arguments.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// req -x509 makes the key and a self-signed certificate in one step; MakeLeaf later signs with the
// pair named "ca".
bool MakeCa(const std::string& dir, const std::string& name, const std::string& cn) {
    return RunTool(dir, "openssl",
                   Join(Join({"req", "-x509"}, kEcKey),
                        {"-keyout", dir + "/" + name + ".key", "-out", dir + "/" + name + ".crt",
                         "-days", "30", "-subj", "/CN=" + cn}));
}

// A leaf certificate signed by ca.crt; `days` -1 gives one whose validity
// ended before it began (expired from the start).
bool MakeLeaf(const std::string& dir, const std::string& name, const std::string& cn,
              const std::string& san, const std::string& days) {
    // The extensions come from a file because x509 -req does not take them over from the request
    // by default. An empty `san` leaves out the subjectAltName line, as for the client
    // certificate.
    const std::string ext = dir + "/" + name + ".ext";
    if (!WriteFileText(ext, san.empty()
                                ? "basicConstraints=CA:FALSE\n"
                                : "basicConstraints=CA:FALSE\nsubjectAltName=" + san + "\n"))
        return false;
    // Two steps: the first makes the key and the signing request, the second signs that request
    // with the CA. The && skips signing when there is no request.
    return RunTool(dir, "openssl",
                   Join(Join({"req", "-new"}, kEcKey),
                        {"-keyout", dir + "/" + name + ".key", "-out", dir + "/" + name + ".csr",
                         "-subj", "/CN=" + cn})) &&
           RunTool(dir, "openssl",
                   {"x509", "-req", "-in", dir + "/" + name + ".csr", "-CA", dir + "/ca.crt",
                    "-CAkey", dir + "/ca.key", "-CAcreateserial", "-out", dir + "/" + name + ".crt",
                    "-days", days, "-extfile", ext});
}

}  // namespace

bool MakeTestCertificates(const std::string& dir, TlsCertificates* out) {
    if (!MakeDirs(dir)) {
        ADD_FAILURE() << "cannot create " << dir;
        return false;
    }
    // Collected in a local and copied to *out at the very end, so a failure leaves the caller's
    // struct as it was.
    TlsCertificates c;
    c.dir = dir;
    c.client_key_pass_phrase = "test-pass-phrase";
    // The order matters: the leaves need ca.crt and ca.key, and the last command reads client.key
    // to write its encrypted copy. The chain stops at the first failing step.
    if (!MakeCa(dir, "ca", "Gateway Test CA") || !MakeCa(dir, "wrong-ca", "Unrelated Test CA") ||
        !MakeLeaf(dir, "server", "localhost", "DNS:localhost", "30") ||
        !MakeLeaf(dir, "other-host", "gateway-other.invalid", "DNS:gateway-other.invalid", "30") ||
        !MakeLeaf(dir, "expired", "localhost", "DNS:localhost", "-1") ||
        !MakeLeaf(dir, "client", "gateway-client", "", "30") ||
        !RunTool(dir, "openssl",
                 {"ec", "-in", dir + "/client.key", "-aes256", "-passout",
                  "pass:" + c.client_key_pass_phrase, "-out", dir + "/client-encrypted.key"}))
        return false;
    c.ca_cert = dir + "/ca.crt";
    c.ca_key = dir + "/ca.key";
    c.wrong_ca_cert = dir + "/wrong-ca.crt";
    c.server_cert = dir + "/server.crt";
    c.server_key = dir + "/server.key";
    c.other_host_cert = dir + "/other-host.crt";
    c.other_host_key = dir + "/other-host.key";
    c.expired_cert = dir + "/expired.crt";
    c.expired_key = dir + "/expired.key";
    c.client_cert = dir + "/client.crt";
    c.client_key = dir + "/client.key";
    c.client_key_encrypted = dir + "/client-encrypted.key";
    *out = c;
    return true;
}

TlsBroker::TlsBroker(const TlsCertificates& certs, Options options, std::string work_dir)
    : certs_(certs), options_(std::move(options)), work_dir_(std::move(work_dir)) {}

TlsBroker::~TlsBroker() {
    Stop();
    // Set only when WriteFiles made the directory itself; one given by the caller is left in
    // place. The broker is stopped first because its output goes there.
    if (!private_dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(private_dir_, ec);
    }
}

bool TlsBroker::WriteFiles() {
    // Happens at most once per successful mkdtemp: a restart finds work_dir_ set and reuses the
    // directory.
    if (work_dir_.empty()) {
        char tmpl[] = "/tmp/gwtlsXXXXXX";
        if (::mkdtemp(tmpl) == nullptr) {
            ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
            return false;
        }
        private_dir_ = work_dir_ = tmpl;
    }
    MakeDirs(work_dir_);
    // Certificate and key are always switched as a pair, since a TLS server cannot use a key that
    // does not match its certificate.
    std::string cert = certs_.server_cert, key = certs_.server_key;
    if (options_.server_cert == ServerCert::kOtherHost) {
        cert = certs_.other_host_cert;
        key = certs_.other_host_key;
    } else if (options_.server_cert == ServerCert::kExpired) {
        cert = certs_.expired_cert;
        key = certs_.expired_key;
    }
    const std::string passwd = work_dir_ + "/passwd";
    const std::string acl = work_dir_ + "/acl";
    bool first = true;
    // Starts from an empty file, so password_file names an existing file even when there are no
    // users, and users from an earlier start are gone.
    WriteFileText(passwd, "", 0600);
    for (const auto& [user, password] : options_.users) {
        std::vector<std::string> args = {"-b", passwd, user, password};
        // -c creates the file anew, so only the first user gets it. For users a and b the calls
        // are "-c -b passwd a ..." and "-b passwd b ..."; a second -c would erase a.
        if (first)
            args.insert(args.begin(), "-c");
        first = false;
        if (!RunTool(work_dir_, "mosquitto_passwd", args))
            return false;
    }
    if (!options_.acl.empty() && !WriteFileText(acl, options_.acl, 0600))
        return false;

    // Each listener carries its own authentication: the TLS one is the
    // gateway's, the plain one is the test's window on the "server side".
    std::string conf =
        "per_listener_settings true\n"
        "persistence false\n"
        "user root\n"
        "log_dest stderr\n"
        "log_type all\n"
        "connection_messages true\n";
    // With per_listener_settings the authentication lines apply to the listener named before them.
    // Everything up to the next "listener" line, including password_file and acl_file, must
    // therefore stay in this block.
    conf += "listener " + std::to_string(options_.tls_port) + " " + options_.bind_address + "\n";
    conf += "cafile " + certs_.ca_cert + "\ncertfile " + cert + "\nkeyfile " + key + "\n";
    conf += "tls_version tlsv1.2\n";
    if (options_.require_certificate) {
        // The user name is the certificate's CN here, so ACL rules for the test client must name
        // "gateway-client"; no password file is used.
        conf += "require_certificate true\nuse_identity_as_username true\nallow_anonymous false\n";
    } else {
        conf += "require_certificate false\nallow_anonymous false\npassword_file " + passwd + "\n";
    }
    if (!options_.acl.empty())
        conf += "acl_file " + acl + "\n";
    // Opens the second block; the ACL and password file above do not reach it.
    conf += "listener " + std::to_string(options_.plain_port) + " " + options_.bind_address + "\n";
    conf += "allow_anonymous true\n";
    return WriteFileText(work_dir_ + "/mosquitto-tls.conf", conf);
}

bool TlsBroker::Start(milliseconds timeout) {
    std::string error;
    // Must come before the launch, as a child process inherits the namespace of its parent, and
    // the connection probes below have to run in the same one.
    if (!EnterPrivateNetworkNamespace(&error)) {
        ADD_FAILURE() << "network namespace: " << error;
        return false;
    }
    // A running broker is kept as it is, with no files rewritten; only Stop or Restart leads to a
    // new process.
    if (process_ && process_->Running())
        return true;
    if (!WriteFiles())
        return false;
    process_ = std::make_unique<Process>();
    Process::Options o;
    o.output_dir = work_dir_;
    if (!process_->Start("mosquitto", {"-c", work_dir_ + "/mosquitto-tls.conf"}, o))
        return false;
    // Plain TCP connections are enough here: no TLS handshake is made, so a broker showing the
    // expired certificate still counts as up.
    const bool up = WaitUntil(
        [&] {
            return CanConnectTcp(options_.bind_address, options_.tls_port) &&
                   CanConnectTcp(options_.bind_address, options_.plain_port);
        },
        timeout);
    if (!up)
        ADD_FAILURE() << "TLS broker did not come up: " << Log();
    return up;
}

void TlsBroker::Stop() {
    if (!process_)
        return;
    process_->Stop();
    // Waits until the plain port refuses connections, so that a following Start does not mistake
    // the old listener for the new one. A timeout here is not reported.
    WaitUntil([&] { return !CanConnectTcp(options_.bind_address, options_.plain_port); },
              kMustCome);
}

bool TlsBroker::Restart(milliseconds timeout) {
    Stop();
    return Start(timeout);
}

bool TlsBroker::Running() {
    return process_ && process_->Running();
}

bool TlsBroker::Signal(int sig) {
    return process_ && process_->Signal(sig);
}

std::string TlsBroker::Log() const {
    // Standard output comes first and stderr after it, so the text is not in time order across the
    // two. Before the first launch it is empty, and CountLog then searches an empty text.
    return process_ ? process_->Stdout() + process_->Stderr() : std::string();
}

int TlsBroker::CountLog(const std::string& text) const {
    return CountOccurrences(Log(), text);
}

}  // namespace gwtest
