// A real SNMP agent for the tests: Debian's snmpd on 127.0.0.1:<port> in the
// test's network namespace, answering SNMP v2c reads of one community with
// fixed values for numeric object ids (Debian ships no MIB files, so tests
// and configuration name objects by number).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace gwtest {

class SnmpAgent {
  public:
    // One fixed value: `oid` numeric with its instance (".1.3.6.1.4.1.99999.1.0"),
    // `type` as snmpd's override directive names it (integer, unsigned,
    // octet_str, counter, timeticks), `value` as written in its configuration
    // (a string in double quotes).
    struct Value {
        std::string oid;
        std::string type;
        std::string value;
    };

    SnmpAgent();
    ~SnmpAgent();  // stops snmpd and removes its directory
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    // Writes the configuration, starts snmpd and waits until it answers a
    // read. Start the broker first: it enters the test's network namespace.
    // False (with a gtest failure) when it does not come up.
    bool Start(int port, const std::string& community, const std::vector<Value>& values,
               milliseconds timeout = kMustCome);
    void Stop();

    // The environment a program running snmpget needs so that neither the
    // machine's snmp.conf nor its persistent directory is touched.
    std::map<std::string, std::string> ClientEnvironment() const;

  private:
    std::string dir_;
    Process snmpd_;
};

}  // namespace gwtest
