#include "snmp_poller/snmp_reads.h"

#include <cstdio>
#include <cstdlib>

#include "common/visible_text.h"

namespace gw::snmp {

namespace {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The last line of the output, without its line end.
std::string LastLine(const std::string& output) {
    std::string text = output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

std::string Masked(std::vector<std::string> argv) {
    // The community is a secret: the printed command never shows it.
    for (size_t i = 0; i + 1 < argv.size(); ++i) {
        if (argv[i] == "-c")
            argv[i + 1] = "******";
    }
    std::string line;
    for (const std::string& a : argv) {
        if (!line.empty())
            line += ' ';
        line += a;
    }
    return line;
}

// A value as the record can carry it: a "," becomes a blank (the record's
// readers cut it at commas) and a double quote a single quote (the record
// carries the values inside one quoted field, and the collector takes a
// double quote as that field's end: a value kept in snmpget's double quotes
// would make the collector refuse the whole record).
std::string RecordValue(std::string value, bool* comma_replaced) {
    for (char& c : value) {
        if (c == ',') {
            c = ' ';
            *comma_replaced = true;
        } else if (c == '"') {
            c = '\'';
        }
    }
    return value;
}

}  // namespace

bool AnswerValue(const std::string& output, std::string* value, bool* comma_replaced) {
    const std::string line = LastLine(output);
    *comma_replaced = false;
    size_t at = line.find("INTEGER: ");
    if (at != std::string::npos) {
        // Kept as written, but the line is the agent's to write (a string
        // value can end in a line of its own making): it goes into the
        // record as a string value does.
        *value = RecordValue(line.substr(at + 9), comma_replaced);
        return true;
    }
    at = line.find("Gauge32: ");
    if (at != std::string::npos) {
        // An unsigned 32-bit count: written as the number it is.
        *value = std::to_string(std::strtoul(line.c_str() + at + 9, nullptr, 10) & 0xFFFFFFFFul);
        return true;
    }
    at = line.find("STRING: ");
    if (at != std::string::npos) {
        *value = RecordValue(line.substr(at + 8), comma_replaced);
        return true;
    }
    return false;
}

std::vector<std::string> SnmpgetArguments(const SNMPDevice& device,
                                          const std::vector<std::string>& community_arguments,
                                          const std::string& name) {
    std::vector<std::string> argv = {"snmpget", "-m", device.i8_MibFile, "-v2c"};
    argv.insert(argv.end(), community_arguments.begin(), community_arguments.end());
    argv.push_back(device.i8_IPAddress);
    argv.push_back(name + ".0");
    return argv;
}

int ReadSNMP(const SNMPMainStructure& s, const SNMPDevice& device,
             const std::vector<std::string>& community_arguments, const CommandRunner& run,
             const std::function<void(const std::string&)>& log, std::string* data_text) {
    if (!device.refused.empty()) {
        std::printf("Device not polled: %s\n", device.refused.c_str());
        return 1;
    }
    std::string values;
    for (size_t i = 0; i < device.ParametersNames.size(); ++i) {
        const std::string& name = device.ParametersNames[i];
        const std::vector<std::string> argv = SnmpgetArguments(device, community_arguments, name);
        std::printf("Get_String : command : %s\n", Masked(argv).c_str());
        std::string output;
        if (run(argv, &output) < 0) {
            std::puts("popen failed");
            return 1;
        }
        std::printf("Received string from Tresko = %s\n",
                    VisibleText(LastLine(output), kShownValueChars).c_str());
        std::string value;
        bool replaced = false;
        if (!AnswerValue(output, &value, &replaced)) {
            std::puts("Received incorrect response from Tresko");
            return 1;
        }
        if (replaced) {
            log("SNMP value of " + name + ": ',' replaced by ' ' in " +
                VisibleText(value, kShownValueChars));
        }
        if (i > 0)
            values += '-';
        values += name + ":" + value;
        std::printf("i8_Parametersvalues[%zu] = %s\n", i,
                    VisibleText(value, kShownValueChars).c_str());
    }
    *data_text = Quoted("255") + "," + Quoted(s.FixedPacket.Registerstartmark) + "," +
                 Quoted(values) + "," + Quoted(s.FixedPacket.Registerendmark) + ",";
    return 0;
}

std::string FailureDataText(const SNMPMainStructure& s, const SNMPDevice& device) {
    std::string values;
    for (size_t i = 0; i < device.ParametersNames.size(); ++i) {
        if (i > 0)
            values += '-';
        values += s.FailureDataCharacter;
    }
    return Quoted("0") + "," + Quoted(s.FixedPacket.Registerstartmark) + "," + Quoted(values) +
           "," + Quoted(s.FixedPacket.Registerendmark) + ",";
}

std::string BuildSNMPRecord(const SNMPMainStructure& s, const SnmpRequest& request,
                            const SNMPDevice& device, const std::string& data_text,
                            const std::string& stamp) {
    std::string record = std::to_string(request.device_number);
    if (s.FixedPacket.DeviceIDEnable == 1)
        record += "," + Quoted(s.FixedPacket.DeviceID);
    record += "," + std::to_string(request.record_type) + ",";
    record += std::to_string(request.req_id) + "," + std::to_string(request.interface_id) + "," +
              std::to_string(request.device_number) + ",";
    record += Quoted(device.i8_Model) + ",";
    record += Quoted(device.i8_SNMPDeviceType) + "," + Quoted(device.i8_IPAddress) + "," +
              std::to_string(device.i8_PortNumber) + ",";
    record += data_text;
    record += Quoted(stamp) + "," + Quoted("00") + "," + Quoted("00:00:00");
    return record;
}

}  // namespace gw::snmp
