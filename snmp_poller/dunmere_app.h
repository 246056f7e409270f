// Dunmere, the SNMP poller: start-up, its MQTT client, and the requests
// served one after the other on the message worker's thread.
#pragma once

#include <cstdint>
#include <string>

#include "snmp_poller/snmp_config.h"
#include "snmp_poller/snmp_reads.h"

namespace gw::snmp {

// The whole life of the daemon: returns main()'s status (0 another instance
// runs, 1 start-up failed), or does not return while it runs.
int RunDunmere(int argc, char** argv);

// PerformOnMessageAction's reading of a request "<,14,<req id>,<device>,
// <interface>,>": on SubscribeTopic1 a periodic poll, on SubscribeTopic3 an
// alarm poll, on SubscribeTopic2 a data request that reads nothing. Fields
// must be whole numbers, the interface 1 and the device one of the
// configured; otherwise `refusal` says why and nothing is polled.
struct SnmpPlan {
    bool poll = false;
    bool data_request = false;  // SubscribeTopic2: printed only
    SnmpRequest request;
    std::string refusal;
};
SnmpPlan PlanRequest(const SNMPMainStructure& s, const std::string& topic,
                     const std::string& payload);

}  // namespace gw::snmp
