/*
 * Runs snmpd from a scratch directory made by the constructor. Start writes the configuration
 * there, launches the agent and polls it with snmpget until a read is answered. The agent and the
 * client tools keep their files in separate subdirectories, and the destructor stops the agent
 * before deleting them all.
 */
#include "tests/support/snmpd.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/support/command_output.h"

namespace gwtest {

SnmpAgent::SnmpAgent() {
    char name[] = "/tmp/gwsnmpXXXXXX";
    if (mkdtemp(name) != nullptr)
        dir_ = name;
}

SnmpAgent::~SnmpAgent() {
    Stop();
    if (!dir_.empty()) {
        std::error_code ignored;
        // With the error_code overload a failed removal is ignored instead of throwing out of the
        // destructor.
        std::filesystem::remove_all(dir_, ignored);
    }
}

std::map<std::string, std::string> SnmpAgent::ClientEnvironment() const {
    return {{"SNMPCONFPATH", dir_ + "/client"},
            {"SNMP_PERSISTENT_DIR", dir_ + "/client"},
            {"MIBS", ""}};
}

bool SnmpAgent::Start(int port, const std::string& community, const std::vector<Value>& values,
                      milliseconds timeout) {
    if (dir_.empty()) {
        ADD_FAILURE() << "no directory for snmpd";
        return false;
    }
    std::filesystem::create_directories(dir_ + "/client");
    std::filesystem::create_directories(dir_ + "/agent");
    {
        // The inner scope closes the stream, so the whole configuration is on disk before snmpd
        // reads it.
        std::ofstream conf(dir_ + "/snmpd.conf");
        conf << "rocommunity " << community << " 127.0.0.1\n";
        for (const Value& v : values)
            conf << "override " << v.oid << " " << v.type << " " << v.value << "\n";
    }
    Process::Options options;
    options.env = ClientEnvironment();
    options.output_dir = dir_;
    const std::string address = "udp:127.0.0.1:" + std::to_string(port);
    // -f keeps snmpd in the foreground, so the process held here is the agent itself; -C with -c
    // makes the file above its only configuration.
    if (!snmpd_.Start("snmpd",
                      {"-f", "-Lo", "-C", "-c", dir_ + "/snmpd.conf",
                       "--persistentDir=" + dir_ + "/agent", "-I", "-smux", address},
                      options)) {
        return false;
    }
    if (values.empty())
        return snmpd_.WaitForOutputLine("NET-SNMP version", timeout);
    // Ready once a read of the first value is answered.
    const bool up = WaitUntil(
        [&] {
            // A dead agent cannot answer, so no snmpget is spent on it.
            if (!snmpd_.Running())
                return false;
            const std::string out = CommandOutput(
                {"env", "SNMPCONFPATH=" + dir_ + "/client",
                 "SNMP_PERSISTENT_DIR=" + dir_ + "/client", "snmpget", "-r", "0", "-t", "1", "-v2c",
                 "-c", community, "127.0.0.1:" + std::to_string(port), values[0].oid});
            return out.find(" = ") != std::string::npos;
        },
        timeout, milliseconds(100));
    if (!up)
        ADD_FAILURE() << "snmpd did not answer on port " << port << ": " << snmpd_.Stdout();
    return up;
}

void SnmpAgent::Stop() {
    snmpd_.Stop();
}

}  // namespace gwtest
