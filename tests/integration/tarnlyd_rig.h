// What the Modbus gateway's integration tests share: a root tree whose
// /dev/ttyHSL0 is one end of a pty pair, a libmodbus RTU master on the other
// end, the gateway's configuration written per test, Modbus TCP servers in
// the test's own network namespace, and the gateway started and waited for.
// The test process adopts orphans (PR_SET_CHILD_SUBREAPER), so the
// successor a gateway starts after a bus error is the test's to find and
// stop.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <modbus.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/files.h"
#include "tests/support/gwtest.h"
#include "tests/support/modbus_tcp_modes.h"

namespace tarnlyd {

inline constexpr const char* kSerialCfg = "/root/tarnlyd/etc/config/SerialPortConfig.cfg";
inline constexpr const char* kTcpCfg = "/root/tarnlyd/etc/config/TcpPortConfig.cfg";
inline constexpr const char* kLog = "/root/GatewayLogs/tarnlyd/tarnlydLog.txt";
inline constexpr const char* kLine = "/dev/ttyHSL0";
inline constexpr const char* kMasterEnd = "/dev/masterHSL0";

// One client block of TcpPortConfig.cfg.
struct Client {
    int slave;
    std::string ip;
    int port;
    int wait_ms = 300;
};

// Bytes as "01 83 0B 00 F7".
inline std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X ", b);
        text += hex;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

// `frame` with the RTU CRC appended.
inline std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame) {
    const uint16_t crc = gwtest::ModbusCrc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// libmodbus's RTU client on the master's end of the line.
class RtuMaster {
  public:
    ~RtuMaster() { Close(); }

    bool Open(const std::string& path, int baud = 9600) {
        ctx_ = modbus_new_rtu(path.c_str(), baud, 'N', 8, 1);
        if (ctx_ == nullptr || modbus_connect(ctx_) != 0) {
            ADD_FAILURE() << "RTU master cannot open " << path << ": " << modbus_strerror(errno);
            return false;
        }
        modbus_set_response_timeout(ctx_, 10, 0);
        return true;
    }
    void Close() {
        if (ctx_ != nullptr) {
            modbus_close(ctx_);
            modbus_free(ctx_);
            ctx_ = nullptr;
        }
    }
    modbus_t* ctx() { return ctx_; }
    modbus_t* Slave(int slave) {
        modbus_set_slave(ctx_, slave);
        return ctx_;
    }

    // Sends slave id, function code and data (libmodbus adds the CRC) and
    // returns the whole answer frame, CRC included; empty when none came.
    std::vector<uint8_t> Exchange(const std::vector<uint8_t>& request) {
        modbus_set_slave(ctx_, request[0]);
        if (modbus_send_raw_request(ctx_, const_cast<uint8_t*>(request.data()),
                                    static_cast<int>(request.size())) < 0)
            return {};
        return Confirmation();
    }
    // The next answer frame on the line (the slave id set last).
    std::vector<uint8_t> Confirmation() {
        uint8_t answer[MODBUS_RTU_MAX_ADU_LENGTH];
        const int n = modbus_receive_confirmation(ctx_, answer);
        return n > 0 ? std::vector<uint8_t>(answer, answer + n) : std::vector<uint8_t>();
    }
    // Writes bytes as they stand, `gap_ms` apart when given. With a gap,
    // `widest_us` (when given) receives the longest time two neighbouring
    // bytes can have been apart: from the start of one write to the end of
    // the next, so a writer that was descheduled between them shows here.
    bool WriteRaw(const std::vector<uint8_t>& bytes, int gap_ms = 0, int64_t* widest_us = nullptr) {
        const int fd = modbus_get_socket(ctx_);
        if (gap_ms == 0)
            return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        using Clock = std::chrono::steady_clock;
        int64_t widest = 0;
        Clock::time_point previous_start;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0)
                usleep(static_cast<useconds_t>(gap_ms) * 1000u);
            const Clock::time_point start = Clock::now();
            if (write(fd, &bytes[i], 1) != 1)
                return false;
            if (i > 0) {
                const int64_t span = std::chrono::duration_cast<std::chrono::microseconds>(
                                         Clock::now() - previous_start)
                                         .count();
                widest = std::max(widest, span);
            }
            previous_start = start;
        }
        if (widest_us != nullptr)
            *widest_us = widest;
        return true;
    }

  private:
    modbus_t* ctx_ = nullptr;
};

// A /proc file's text; empty when it cannot be read. A process may end while
// its files are read, so a failed read is an empty text, never an exception.
inline std::string ProcText(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[4096];
    ssize_t got = 0;
    while ((got = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(got));
    close(fd);
    return got < 0 ? std::string() : text;
}

// Gateways adopted by this process: pids of processes running tarnlyd whose
// parent is this process, other than `known`.
inline std::vector<pid_t> AdoptedGateways(pid_t known) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0 || pid == known)
            continue;
        const std::string dir = "/proc/" + std::string(entry->d_name);
        const std::string text = ProcText(dir + "/stat");
        const size_t close = text.rfind(')');
        if (close == std::string::npos || close + 2 > text.size())
            continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid != getpid() || state == "Z")
            continue;
        // By its command line: the board's program runs under its emulator.
        const std::string cmdline = ProcText(dir + "/cmdline");
        if (cmdline.find("tarnlyd") != std::string::npos)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

class TarnlydRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(gwtest::RequireProgram("tarnlyd"));
        std::string error;
        ASSERT_TRUE(gwtest::EnterPrivateNetworkNamespace(&error)) << error;
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        ASSERT_TRUE(pty.Start(root.Path(kLine), root.Path(kMasterEnd)));
        // The program the gateway restarts itself from; the board's program
        // runs under its emulator, so there it is a script that starts it so.
        ASSERT_TRUE(root.MakeDirs("/root/tarnlyd"));
        const std::string program = gwtest::FindProgram("tarnlyd");
        const char* emulator = std::getenv("GW_TARGET_EMULATOR");
        const char* sysroot = std::getenv("GW_TARGET_SYSROOT");
        if (std::getenv("GW_TARGET_BIN_DIR") != nullptr && emulator != nullptr &&
            sysroot != nullptr) {
            ASSERT_TRUE(root.Write("/root/tarnlyd/tarnlyd",
                                   std::string("#!/bin/sh\nexec ") + emulator + " -L " + sysroot +
                                       " " + program + " \"$@\"\n",
                                   0755));
        } else {
            ASSERT_EQ(symlink(program.c_str(), root.Path("/root/tarnlyd/tarnlyd").c_str()), 0);
        }
    }

    void TearDown() override {
        // Successors only: the gateway the test started is stopped by its Process.
        for (pid_t pid : AdoptedGateways(gateway.Pid())) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // TcpPortConfig.cfg with `clients`, one block each.
    void Configure(const std::vector<Client>& clients, int retries = 1, int log_level = 2) {
        std::ostringstream cfg;
        cfg << "AdressFamily = \"AF_INET\";\nNoOfRetries = " << retries
            << ";\nDelayBetweenConnectionRequest = 10;\nInactivityTimeout = 60;\nLogLevel = "
            << log_level << ";\nnoOfClients = " << clients.size() << ";\n";
        int n = 1;
        for (const Client& c : clients) {
            cfg << "SlaveID" << n << " = " << c.slave << ";\nclientIP" << n << " = \"" << c.ip
                << "\";\nclientPort" << n << " = " << c.port << ";\nResponseWaitTime" << n << " = "
                << c.wait_ms << ";\nConnectionTimeout" << n << " = 2;\n";
            ++n;
        }
        ASSERT_TRUE(root.Write(kTcpCfg, cfg.str()));
    }

    // Starts the gateway and waits until its serial master loop runs, then
    // opens the master's end.
    bool StartGateway(int baud = 9600) {
        if (!gateway.Start("tarnlyd"))
            return false;
        if (!gateway.WaitForOutputLine("Parity   =")) {
            ADD_FAILURE() << "tarnlyd did not set its line up";
            return false;
        }
        return master.Open(pty.B(), baud);
    }

    std::string Log() const { return root.Read(kLog).value_or(""); }
    int CountInLog(const std::string& text) const { return gwtest::CountOccurrences(Log(), text); }
    bool WaitForLog(const std::string& text, int occurrences = 1) {
        const bool found = gwtest::WaitUntil([&] { return CountInLog(text) >= occurrences; });
        if (!found)
            ADD_FAILURE() << "no '" << text << "' in the log:\n" << Log();
        return found;
    }

    gwtest::TempRoot root;
    gwtest::PtyPair pty;
    gwtest::Process gateway;
    RtuMaster master;
};

}  // namespace tarnlyd
