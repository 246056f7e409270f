#include "tests/support/whole_gateway.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <modbus.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "tests/core/files.h"
#include "tests/support/board_paths.h"
#include "tests/support/readiness.h"
#include "tests/support/wait.h"

namespace gwtest {

namespace {

// GPIO numbers of the digital service's inputs 1-4 and relays 1-4 in the
// shipped configuration.
unsigned InputPin(int n) {
    return 99u + static_cast<unsigned>(n);
}
unsigned RelayPin(int n) {
    return 109u + static_cast<unsigned>(n);
}

constexpr const char* kPassword = "soak-secret-4Wd";
constexpr const char* kSnmpCommunity = "gorvex";  // the shipped ReadCommunity
constexpr int kSnmpPort = 16161;
constexpr int kTcpMeterPort = 1502;
constexpr int kGatewayServerPort = 502;
constexpr const char* kGatewayLine = "/dev/ttyHSL2";
constexpr const char* kGatewayMasterEnd = "/dev/masterHSL2";
constexpr const char* kGatewaySerialCfg = "/root/tarnlyd/etc/config/SerialPortConfig.cfg";

}  // namespace

const std::vector<std::string>& WholeGateway::DaemonNames() {
    // The collector first (its persistent session exists before any record
    // is published), the scheduler last (it starts the requests).
    static const std::vector<std::string> names = {
        "Corvane", "Quenby",  "Ostrel",  "Pellmar", "Kestwin", "Tamsel", "Ovesta",
        "Dunmere", "Lorrick", "Swandel", "tarnlyd", "Ravelle", "Wendle", "Vendrik"};
    return names;
}

WholeGateway::WholeGateway() : WholeGateway(Options()) {}

WholeGateway::WholeGateway(Options options) : options_(options) {}

WholeGateway::~WholeGateway() {
    Stop();
}

bool WholeGateway::LayOutRoot() {
    TempRoot& r = root_;
    if (r.Dir().empty())
        return false;
    bool ok = true;
    auto set = [&](const char* file, const std::string& key, const std::string& value) {
        if (r.SetConfigValue(file, key, value, true) < 1) {
            ADD_FAILURE() << "cannot set " << key << " in " << file;
            ok = false;
        }
    };
    const std::string interval = std::to_string(options_.publish_interval_s);
    for (const char* key :
         {"AIODataSourcePerPublishInterval", "DIODataSourcePerPublishInterval",
          "TEMPERATUREDataSourcePerPublishInterval", "EMeterRS485Line1DataSourcePerPublishInterval",
          "EMeterRS232Line1DataSourcePerPublishInterval", "SNMPLine1DataSourcePerPublishInterval"})
        set(board::kDataSourcesCfg, key, interval);
    for (const auto& ctrl : board::kRingSizeKeys)
        set((std::string(board::kCorvaneConfigDir) + ctrl[0]).c_str(), ctrl[1],
            std::to_string(options_.ring_rows));
    set(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "200");
    set(board::kCorvaneGenericCfg, "IntervalBetweenEachAppDataReq", "300");
    ok = ok && r.MakeDirs(board::kDiskDir) && r.Write(board::kNetworkStatus, "1\n");

    // The HTTP forwarder: the capture server and short limits.
    set(board::kQuenbyServerCfg, "HTTPServerURL", "\"" + http_.Url("/gateway/records") + "\"");
    set(board::kQuenbyServerCfg, "ServerDNSLookupTime",
        std::to_string(options_.http_transfer_limit_s));
    set(board::kQuenbyServerCfg, "ServerMaximumTransferTimeout", "2");

    // The MQTT forwarder: the test CA's files where the shipped file names
    // them, and the login the TLS broker knows.
    ok = ok && MakeTestCertificates(r.Path(board::kOstrelCertDir), &certs_);
    set(board::kOstrelExternalCfg, "password", std::string("\"") + kPassword + "\"");

    // The meter poller's short loop pause; the alarm trigger's poll period.
    set(board::kPellmarMqttCfg, "MainLoopWaitIntervalInMilliSeconds", "50");
    set(board::kSwandelGeneralCfg, "PollPeriodInSeconds", std::to_string(options_.alarm_poll_s));

    // The digital service: inputs at rest, relays off, fast input loop.
    for (int n = 1; n <= 4; ++n) {
        ok = ok && r.Write(board::GpioDir(InputPin(n)) + "direction", "in\n") &&
             r.Write(board::GpioDir(InputPin(n)) + "value", "1\n") &&
             r.Write(board::GpioDir(RelayPin(n)) + "direction", "out\n") &&
             r.Write(board::GpioDir(RelayPin(n)) + "value", "0\n");
    }
    ok = ok && r.Write(board::kGpioExport, "") && r.Write(board::kGpioUnexport, "");
    set(board::kKestwinGenericCfg, "InputReadProcessInterval", "100");

    // The analog service's simulated converter.
    ok = ok && r.Write(board::kI2cDevice, "chip = ADS1115\nain01 = 1.2\nain23 = 2.25\n");
    set(board::kTamselGenericCfg, "IOReadProcessInterval", "100");

    // The temperature service's 1-wire sensors and bus power line.
    ok = ok && r.Write(board::OneWireSensorFile("28.0000056A1B2C"), "21.5\n") &&
         r.Write(board::OneWireSensorFile("28.0000056A1B2D"), "19.25\n") &&
         r.Write(board::GpioDir(board::kOneWirePowerGpio) + "direction", "in") &&
         r.Write(board::GpioDir(board::kOneWirePowerGpio) + "value", "1");

    // The command processor's board programs: a recording stand-in for
    // reboot (the scripts' stand-ins ship in config/).
    ok = ok && r.Write(board::kReboot,
                       std::string("#!/bin/sh\necho \"$0 $*\" >> \"$GATEWAY_ROOT") +
                           board::kBoardActions + "\"\n",
                       0755);

    // The Modbus gateway on a serial line of its own (the shipped ttyHSL0 is
    // the meter poller's line 1 here).
    set(kGatewaySerialCfg, "SerialPort", std::string("\"") + kGatewayLine + "\"");
    return ok;
}

bool WholeGateway::StartDevices() {
    // RS485 line 1: meters 1 and 2 on RTU (the alarm trigger polls them too),
    // meter 3 on Modbus TCP.
    if (!line1_.Start(root_.Path(board::kSerialLine1), root_.Path(board::kSerialLine1Device)))
        return false;
    for (int slave : {1, 2}) {
        ModbusDevice& d = line1_meters_.Slave(slave);
        d.SetHolding(0, {230, 231, 0x4348, 0x0000});  // 40001.. voltage, power float
        d.SetInput(0, {10, 20});
        d.SetCoil(0, false);
    }
    if (!line1_meters_.Start(line1_.B()))
        return false;
    tcp_meter_.Device().SetHolding(0, {0, 12345, 0, 0});
    if (!tcp_meter_.Start(kTcpMeterPort))
        return false;

    // RS232: one RTU device, slave 1.
    if (!rs232_.Start(root_.Path(board::kSerialRS232), root_.Path(board::kSerialRS232Device)))
        return false;
    rs232_device_.Slave(1).SetHolding(0, {111, 222});
    if (!rs232_device_.Start(rs232_.B()))
        return false;

    // The Modbus gateway's line and the TCP server behind it.
    if (!gateway_line_.Start(root_.Path(kGatewayLine), root_.Path(kGatewayMasterEnd)))
        return false;
    gateway_server_.Device().SetHolding(0, {7, 8});
    if (!gateway_server_.Start(kGatewayServerPort))
        return false;

    // The SNMP agent the shipped SNMPParametersConfig.cfg names.
    return snmp_.Start(kSnmpPort, kSnmpCommunity,
                       {{".1.3.6.1.4.1.99999.1.0", "integer", "42"},
                        {".1.3.6.1.4.1.99999.2.0", "unsigned", "230"},
                        {".1.3.6.1.4.1.99999.3.0", "octet_str", "\"ups ok\""}});
}

bool WholeGateway::StartServices() {
    if (started_)
        return true;
    for (const std::string& name : DaemonNames()) {
        if (!RequireProgram(name))
            return false;
    }
    for (const char* tool : {"mosquitto", "snmpd", "snmpget", "socat", "openssl", "sqlite3"}) {
        if (!RequireProgram(tool))
            return false;
    }
    if (root_.Dir().empty())
        return false;
    // The local broker: persistence in its own directory, saved every second
    // and at SIGTERM, so a restart keeps the sessions and their queues.
    broker_dir_ = root_.Path("/soak-broker");
    if (!root_.MakeDirs("/soak-broker"))
        return false;
    Broker::Options bo;
    bo.extra_config = "persistence true\npersistence_location " + broker_dir_ +
                      "/\nautosave_interval 1\nmax_queued_messages 100000\n";
    broker_ = std::make_unique<Broker>(bo, broker_dir_);
    if (!broker_->Start())  // enters the private network namespace
        return false;
    if (!http_.Start() || !LayOutRoot() || !StartDevices())
        return false;
    TlsBroker::Options to;
    to.users = {{"gateway", kPassword}};
    tls_ = std::make_unique<TlsBroker>(certs_, to, root_.Path("/soak-tls"));
    if (!root_.MakeDirs("/soak-tls") || !tls_->Start())
        return false;
    if (!probe_.Connect())
        return false;
    started_ = true;
    return true;
}

bool WholeGateway::StartDaemons() {
    if (!started_)
        return false;
    for (const std::string& name : DaemonNames()) {
        if (!StartDaemon(name))
            return false;
    }
    gateway_master_ = std::thread([this] { GatewayMasterLoop(); });
    return true;
}

void WholeGateway::Stop() {
    stopping_ = true;
    if (gateway_master_.joinable())
        gateway_master_.join();
    const std::vector<std::string>& names = DaemonNames();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        auto d = daemons_.find(*it);
        if (d != daemons_.end()) {
            meant_to_run_[*it] = false;
            d->second->Stop();
        }
    }
    snmp_.Stop();
    gateway_server_.Stop();
    gateway_line_.Stop();
    rs232_device_.Stop();
    rs232_.Stop();
    tcp_meter_.Stop();
    line1_meters_.Stop();
    line1_.Stop();
    if (tls_)
        tls_->Stop();
    http_.Stop();
    if (broker_)
        broker_->Stop();
    started_ = false;
}

Process& WholeGateway::Daemon(const std::string& name) {
    std::unique_ptr<Process>& p = daemons_[name];
    if (!p)
        p = std::make_unique<Process>();
    return *p;
}

bool WholeGateway::StartDaemon(const std::string& name) {
    if (Daemon(name).Running())
        return true;
    // A fresh process record for each run (an earlier one is reaped here).
    daemons_[name] = std::make_unique<Process>();
    Process& p = *daemons_[name];
    Process::Options po;
    po.output_dir = root_.Path("/soak-out");
    root_.MakeDirs("/soak-out");
    if (name == "Dunmere")
        po.env = snmp_.ClientEnvironment();
    std::vector<std::string> args;
    if (name == "Ostrel")
        args = {"OstrelApp"};
    if (!p.Start(name, args, po))
        return false;
    meant_to_run_[name] = true;
    if (name == "tarnlyd") {
        if (!p.WaitForOutputLine("Parity   =")) {
            ADD_FAILURE() << "tarnlyd did not set its line up";
            return false;
        }
        return true;
    }
    return WaitReady(p, {&probe_, broker_.get(), tls_.get()});
}

bool WholeGateway::StopDaemon(const std::string& name) {
    meant_to_run_[name] = false;
    Daemon(name).Stop();
    return true;
}

bool WholeGateway::KillDaemon(const std::string& name) {
    meant_to_run_[name] = false;
    Process& p = Daemon(name);
    if (!p.Signal(SIGKILL))
        return false;
    return p.WaitForExit().has_value();
}

bool WholeGateway::Running(const std::string& name) {
    return Daemon(name).Running();
}

std::vector<std::string> WholeGateway::UnexpectedEnds() {
    std::vector<std::string> out;
    for (const std::string& name : DaemonNames()) {
        if (!meant_to_run_[name])
            continue;
        Process& p = Daemon(name);
        if (!p.Running()) {
            out.push_back(name + ": " + (p.Status() ? p.Status()->Describe() : "not running"));
            meant_to_run_[name] = false;
        }
    }
    return out;
}

std::vector<std::string> WholeGateway::SanitizerReports() const {
    std::vector<std::string> out;
    const std::string dir = root_.Path("/soak-out");
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return out;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".err") != 0)
            continue;
        std::istringstream text(ReadWholeFile(dir + "/" + name));
        std::string line;
        while (std::getline(text, line)) {
            if (line.find("runtime error:") != std::string::npos ||
                line.find("ERROR: AddressSanitizer") != std::string::npos ||
                line.find("ERROR: LeakSanitizer") != std::string::npos)
                out.push_back(name + ": " + line);
        }
    }
    closedir(d);
    return out;
}

bool WholeGateway::StopBroker() {
    broker_->Stop();
    return true;
}

bool WholeGateway::StartBroker() {
    return broker_->Start();
}

bool WholeGateway::SetDigitalInput(int n, char level) {
    return root_.Write(board::GpioDir(InputPin(n)) + "value", std::string(1, level) + "\n");
}

// A master on the far end of the gateway's line reads the TCP server's two
// registers through it every two seconds.
void WholeGateway::GatewayMasterLoop() {
    modbus_t* ctx = modbus_new_rtu(root_.Path(kGatewayMasterEnd).c_str(), 9600, 'N', 8, 1);
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        ++gateway_failed_;
        if (ctx != nullptr)
            modbus_free(ctx);
        return;
    }
    modbus_set_response_timeout(ctx, 3, 0);
    modbus_set_slave(ctx, 1);
    while (!stopping_) {
        uint16_t regs[2] = {0, 0};
        if (modbus_read_registers(ctx, 0, 2, regs) == 2 && regs[0] == 7 && regs[1] == 8)
            ++gateway_ok_;
        else
            ++gateway_failed_;
        for (int i = 0; i < 20 && !stopping_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    modbus_close(ctx);
    modbus_free(ctx);
}

}  // namespace gwtest
