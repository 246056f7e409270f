// The whole gateway on one broker, as it runs on the board: a root tree laid
// from config/ with short intervals, the local broker with persistence, the
// server's TLS broker, the HTTP capture server, a simulated device for every
// input and all fourteen daemons, the request scheduler driving the data
// requests. A test starts it, drives its devices, stops, kills and restarts
// single daemons or the broker by name, and reads what reached the servers.
//
// The local broker keeps its persistence file in its work directory and is
// stopped with SIGTERM, so it writes its sessions (the collector's queue of
// records among them) before it ends and takes them up again when it
// restarts; autosave every second bounds what a broker that dies otherwise
// loses.
//
// Like every rig it lives in the test process's own network namespace; start
// it from the test's main thread (the children's PR_SET_PDEATHSIG follows the
// thread that forked them).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/broker.h"
#include "tests/support/http_server.h"
#include "tests/support/modbus_sim.h"
#include "tests/support/mqtt_capture.h"
#include "tests/support/process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/snmpd.h"
#include "tests/support/temp_root.h"
#include "tests/support/tls_broker.h"

namespace gwtest {

class WholeGateway {
  public:
    struct Options {
        // Publish interval of every source in seconds: the request scheduler
        // asks each source once a minute when it divides 60, and the collector
        // sends a row again when its acknowledgement is this late.
        int publish_interval_s = 15;
        // Ring size of every source (rows), large enough that a soak never
        // wraps a ring.
        int ring_rows = 60000;
        // Whole-transfer limit of the HTTP forwarder, seconds.
        int http_transfer_limit_s = 3;
        // Poll period of the alarm trigger, seconds.
        int alarm_poll_s = 5;
    };

    // The daemons in the order Start() starts them.
    static const std::vector<std::string>& DaemonNames();

    WholeGateway();
    explicit WholeGateway(Options options);
    ~WholeGateway();  // stops everything, the root tree is removed
    WholeGateway(const WholeGateway&) = delete;
    WholeGateway& operator=(const WholeGateway&) = delete;

    // Lays out the root tree, starts the brokers, the servers and devices,
    // then every daemon, each waited for until ready. False (with gtest
    // failures) when something does not come up.
    bool Start() { return StartServices() && StartDaemons(); }
    // The two halves of Start(), for a test that connects its own clients
    // before the first record is published.
    bool StartServices();
    bool StartDaemons();
    // Stops every daemon (SIGTERM), then devices, servers and brokers.
    void Stop();

    // One daemon by its program name.
    bool StartDaemon(const std::string& name);  // waits until it is ready
    bool StopDaemon(const std::string& name);   // SIGTERM, then SIGKILL after a grace
    bool KillDaemon(const std::string& name);   // SIGKILL, reaped
    bool RestartDaemon(const std::string& name) { return StopDaemon(name) && StartDaemon(name); }
    bool Running(const std::string& name);
    Process& Daemon(const std::string& name);
    // How the daemons ended that ended by themselves (crashed or exited)
    // while they were meant to run: "<name>: <status>" lines; empty when none.
    std::vector<std::string> UnexpectedEnds();

    // The sanitizer reports ("runtime error:", "ERROR: AddressSanitizer")
    // in every daemon's standard error so far, as "<file>: <line>".
    std::vector<std::string> SanitizerReports() const;

    // The local broker.
    bool StopBroker();
    bool StartBroker();
    bool RestartBroker() { return StopBroker() && StartBroker(); }
    Broker& LocalBroker() { return *broker_; }

    // The digital input `n` (1..4) at level '0' or '1' (the file the
    // service reads).
    bool SetDigitalInput(int n, char level);

    TempRoot& Root() { return root_; }
    HttpServer& Http() { return http_; }
    TlsBroker& Tls() { return *tls_; }
    // Port of the TLS broker's plain listener where the test plays the server.
    int TlsServerSidePort() const { return 1884; }

    // Reads through the Modbus gateway (an RTU master on the far end of its
    // serial line, the TCP server behind it): answered and failed so far.
    int GatewayReadsOk() const { return gateway_ok_; }
    int GatewayReadsFailed() const { return gateway_failed_; }

  private:
    bool LayOutRoot();
    bool StartDevices();
    void GatewayMasterLoop();

    Options options_;
    TempRoot root_;
    std::unique_ptr<Broker> broker_;
    std::string broker_dir_;
    TlsCertificates certs_;
    std::unique_ptr<TlsBroker> tls_;
    HttpServer http_;
    MqttCapture probe_;
    // Devices.
    PtyPair line1_;  // RS485 line 1: meters 1 and 2 (RTU), shared by the alarm trigger
    ModbusRtuSim line1_meters_;
    ModbusTcpSim tcp_meter_;  // meter 3 of line 1, Modbus TCP on 1502
    PtyPair rs232_;
    ModbusRtuSim rs232_device_;
    PtyPair gateway_line_;
    ModbusTcpSim gateway_server_;  // behind the Modbus gateway, 127.0.0.1:502
    SnmpAgent snmp_;
    std::thread gateway_master_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> gateway_ok_{0};
    std::atomic<int> gateway_failed_{0};

    std::map<std::string, std::unique_ptr<Process>> daemons_;
    std::map<std::string, bool> meant_to_run_;
    bool started_ = false;
};

}  // namespace gwtest
