// A real mosquitto broker for the test, on 127.0.0.1:1883 in the test's own
// network namespace (the daemons' broker address is fixed, as on the board).
#pragma once

#include <memory>
#include <string>

#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace gwtest {

class Broker {
  public:
    struct Options {
        int port = 1883;
        std::string bind_address = "127.0.0.1";
        // Lines appended to the generated mosquitto configuration, e.g.
        // "allow_anonymous false\npassword_file /x".
        std::string extra_config;
        // Leave the test in the host's network namespace (only for a port
        // that is not fixed; the default enters the private namespace).
        bool host_network = false;
    };

    // `work_dir`: where the configuration and the broker's output files go;
    // empty makes a private temporary directory removed by the destructor.
    explicit Broker(std::string work_dir = "");
    Broker(Options options, std::string work_dir = "");
    ~Broker();  // always stops the broker
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    // Enters the private network namespace (unless host_network), writes the
    // configuration (listener <port> <bind>, allow_anonymous true,
    // persistence false, log to stderr), starts mosquitto and waits until it
    // accepts TCP connections. Returns false (with a gtest failure) when it
    // does not come up within `timeout`.
    bool Start(milliseconds timeout = kMustCome);

    // Stops the broker (SIGTERM, then SIGKILL) and waits until it is gone.
    void Stop();

    // Stop() then Start() on the same port: clients see the connection drop
    // and must reconnect and subscribe again.
    bool Restart(milliseconds timeout = kMustCome);

    bool Running();
    int Port() const { return options_.port; }
    const std::string& Host() const { return options_.bind_address; }
    const std::string& ConfigPath() const { return config_path_; }

    // The broker's own log so far (its stderr), for diagnostics.
    std::string Log() const;

  private:
    Options options_;
    std::string work_dir_;
    std::string private_dir_;
    std::string config_path_;
    std::unique_ptr<Process> process_;
};

// True when a TCP connection to host:port succeeds now.
bool CanConnectTcp(const std::string& host, int port);

}  // namespace gwtest
