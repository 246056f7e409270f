// Drives the SNMP poller with arbitrary requests and arbitrary snmpget
// answers: the request plan of PerformOnMessageAction on each subscribed
// topic, then ReadSNMP over a device of three objects with the answers given
// by a stand-in command runner (nothing is started), and the record built
// from what it read.
//
// Input: one byte choosing the topic (of the three subscribed and one other),
// then NUL-separated parts: the request payload, then one snmpget output per
// object; a missing output is a runner that could not start the program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "snmp_poller/dunmere_app.h"
#include "snmp_poller/snmp_reads.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using namespace gw::snmp;

using gwfuzz::Require;

SNMPMainStructure Settings() {
    SNMPMainStructure s;
    s.FailureDataCharacter = "NA";
    s.ReadCommunity = "public";
    s.i32_MaxNoOfRetries = 1;
    s.Topics.NoOfSubscribeTopics = 3;
    s.Topics.SubscribeTopics[0] = "IOCard1/K736/E/AppDataMultiReqSNMP";
    s.Topics.SubscribeTopics[1] = "IOCard1/K736/IREQ/SNMPDataRequest";
    s.Topics.SubscribeTopics[2] = "IOCard1/K736/E/AppDataMultiReqAlarmSNMP";
    s.FixedPacket.Registerstartmark = "{";
    s.FixedPacket.Registerendmark = "}";
    s.FixedPacket.DeviceIDEnable = 1;
    s.FixedPacket.DeviceID = "GW01";
    for (int d = 1; d <= 2; ++d) {
        SNMPDevice device;
        device.i8_PortNumber = 161;
        device.i8_IPAddress = "127.0.0.1:1161";
        device.i8_MibFile = "TEST-MIB";
        device.i8_Model = "UPS" + std::to_string(d);
        device.i8_SNMPDeviceType = "ups";
        device.ParametersNames = {"upsBatteryStatus", "upsInputVoltage", "upsIdent"};
        device.SNMPID = d;
        s.Devices.push_back(device);
    }
    s.NoofSNMPDevices = 2;
    return s;
}

std::vector<std::string> Parts(const std::string& text) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find('\0', begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? end : end - begin));
        if (end == std::string::npos) {
            return parts;
        }
        begin = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const SNMPMainStructure s = Settings();
    static const char* const kOtherTopic = "IOCard1/K736/E/AppDataMultiReq";
    if (size < 1) {
        return 0;
    }
    const int topic_index = data[0] % 4;
    const std::string topic = topic_index < 3 ? s.Topics.SubscribeTopics[topic_index] : kOtherTopic;
    const std::vector<std::string> parts =
        Parts(std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    const SnmpPlan plan = PlanRequest(s, topic, parts[0]);
    Require(!(plan.poll && plan.data_request));
    Require(plan.refusal.empty() || !plan.poll);
    if (!plan.poll) {
        return 0;
    }
    Require(plan.request.interface_id == 1);
    Require(plan.request.device_number >= 1 && plan.request.device_number <= s.NoofSNMPDevices);
    const SNMPDevice& device = s.Devices[static_cast<size_t>(plan.request.device_number - 1)];

    size_t next = 1;
    const CommandRunner run = [&](const std::vector<std::string>& argv, std::string* output) {
        // The community travels in a private file, never on the command line.
        Require(argv.size() == 6 && argv[0] == "snmpget");
        if (next >= parts.size()) {
            return -1;
        }
        *output = parts[next++];
        return 0;
    };
    std::string data_text;
    const int read = ReadSNMP(
        s, device, {}, run, [](const std::string&) {}, &data_text);
    if (read != 0) {
        data_text = FailureDataText(s, device);
    } else {
        // Four quoted fields whatever the agent answered: the collector cuts
        // the record at commas and ends a field at a double quote, so a value
        // that brought either along would shift or break the record.
        Require(data_text.compare(0, 6, "\"255\",") == 0);
        size_t quotes = 0;
        size_t commas = 0;
        for (const char c : data_text) {
            quotes += c == '"';
            commas += c == ',';
        }
        Require(quotes == 8 && commas == 4);
    }
    const std::string record = BuildSNMPRecord(s, plan.request, device, data_text, "stamp");
    Require(record.find(data_text) != std::string::npos);
    return 0;
}
