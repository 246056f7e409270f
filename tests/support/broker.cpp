/*
 * Runs a mosquitto process for a test, on a configuration file written for it. Start moves into a
 * private network namespace unless the host's is asked for, settles the working directory, writes
 * the file, launches the process and returns once the port accepts a TCP connection. Failures on
 * the way are reported to GoogleTest as well as returned. The destructor stops the process and,
 * when the test has failed, prints its log.
 */
#include "tests/support/broker.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/support/netns.h"

namespace gwtest {

bool CanConnectTcp(const std::string& host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // inet_pton takes only dotted IPv4 addresses, so localhost is mapped by hand; any other host
    // name gives false.
    const std::string ip = host == "localhost" ? "127.0.0.1" : host;
    bool ok = ::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) == 1 &&
              ::connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

Broker::Broker(std::string work_dir) : Broker(Options(), std::move(work_dir)) {}

Broker::Broker(Options options, std::string work_dir)
    : options_(std::move(options)), work_dir_(std::move(work_dir)) {}

Broker::~Broker() {
    Stop();
    if (::testing::Test::HasFailure() && process_) {
        // Log reads through process_, so it has to be printed before the reset below.
        std::cerr << "----- mosquitto log:\n" << Log() << "\n-----\n";
    }
    process_.reset();
    if (!private_dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(private_dir_, ec);
    }
}

bool Broker::Start(milliseconds timeout) {
    if (Running())
        return true;
    // Ports belong to a network namespace, so this comes before the port check and the launch.
    if (!options_.host_network) {
        std::string error;
        if (!EnterPrivateNetworkNamespace(&error)) {
            ADD_FAILURE() << "cannot enter a private network namespace: " << error;
            return false;
        }
    }
    if (work_dir_.empty()) {
        if (private_dir_.empty()) {
            char tmpl[] = "/tmp/gwbrXXXXXX";
            if (::mkdtemp(tmpl) == nullptr) {
                ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
                return false;
            }
            // private_dir_ is set only for a directory made here, so the destructor never deletes
            // one the caller passed in.
            private_dir_ = tmpl;
        }
        work_dir_ = private_dir_;
    }
    // The port is part of the name, for example mosquitto-1883.conf, so brokers on different ports
    // can share a directory without overwriting each other's configuration.
    config_path_ = work_dir_ + "/mosquitto-" + std::to_string(options_.port) + ".conf";
    // Started as root, mosquitto would otherwise switch to an unprivileged user; "user root"
    // prevents that. Logging to stderr is what gives Log its text.
    const std::string config =
        "# Test broker\n"
        "listener " +
        std::to_string(options_.port) + " " + options_.bind_address +
        "\n"
        "allow_anonymous true\n"
        "persistence false\n"
        "user root\n"
        "log_dest stderr\n"
        "log_type all\n"
        "connection_messages true\n" +
        options_.extra_config + "\n";
    if (!WriteFileText(config_path_, config)) {
        ADD_FAILURE() << "cannot write " << config_path_;
        return false;
    }
    // A listener already on this port would answer the connection test below and pass for the new
    // broker.
    if (CanConnectTcp(options_.bind_address, options_.port)) {
        ADD_FAILURE() << "port " << options_.port << " is already taken";
        return false;
    }
    process_ = std::make_unique<Process>();
    Process::Options popts;
    popts.output_dir = work_dir_;
    if (!process_->Start("mosquitto", {"-c", config_path_}, popts))
        return false;
    // The wait also ends when the process exits, so a rejected configuration does not use up the
    // whole timeout. That is why Running is checked again afterwards.
    const bool up = WaitUntil(
        [&] { return !process_->Running() || CanConnectTcp(options_.bind_address, options_.port); },
        timeout);
    if (!up || !process_->Running()) {
        ADD_FAILURE() << "mosquitto did not come up on " << options_.bind_address << ":"
                      << options_.port << "\n"
                      << Log();
        process_->Stop();
        return false;
    }
    return true;
}

void Broker::Stop() {
    if (process_)
        process_->Stop();
}

bool Broker::Restart(milliseconds timeout) {
    Stop();
    return Start(timeout);
}

bool Broker::Running() {
    return process_ && process_->Running();
}

std::string Broker::Log() const {
    return process_ ? process_->Stderr() : std::string();
}

}  // namespace gwtest
