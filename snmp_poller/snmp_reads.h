// Reading one SNMP device with snmpget (one run per object, started from an
// argument vector, never through a shell) and the SNMPDataRecord built from
// the answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/visible_text.h"
#include "records/db_packet.h"
#include "snmp_poller/snmp_config.h"

namespace gw::snmp {

// What snmpget and the agent give is shown (printed, logged) in its visible
// form only (gw::VisibleText): an answer or a value cut to kShownValueChars,
// a record holding values cut to kShownRecordChars, so that every record the
// collector stores is shown whole.
constexpr size_t kShownValueChars = gw::kShownReceivedChars;
constexpr size_t kShownRecordChars = records::kMaxDbPacket;

// Record types of the request kinds.
constexpr int kRecordPeriodic = 0;
constexpr int kRecordData = 1;
constexpr int kRecordAlarm = 2;

// The settings and values this record's form depends on, over their ranges
// (any other value behaves as one of these): the collector's reader is run
// over every combination of them (tests/roundtrip). A new setting of the
// record belongs here.
constexpr int32_t kDeviceIDEnableRange[] = {0, 1, 2};
constexpr int kRecordTypeRange[] = {kRecordPeriodic, kRecordData, kRecordAlarm};
constexpr bool kReadOkRange[] = {false, true};

// Runs a program from its argument vector and collects its standard output;
// returns its exit status (RunCommandCapture unless a test gives another).
using CommandRunner = std::function<int(const std::vector<std::string>& argv, std::string* output)>;

// The value of snmpget's answer `output` (its last line): the text after the
// first of "INTEGER: ", "Gauge32: " and "STRING: " found, in that order.
// INTEGER and STRING values are kept as written, but in either every
// double quote (snmpget's around the text and any inside it) becomes a
// single quote, because the record holds all values in one field between
// double quotes and the collector ends that field at a double quote; and a
// "," becomes a blank (`comma_replaced` says so), because the record's
// readers cut it at commas. A Gauge32 value is its unsigned number. False
// for any other answer (an error text, another type, no output).
bool AnswerValue(const std::string& output, std::string* value, bool* comma_replaced);

// The argument vector of one query: snmpget -m <MIB> -v2c <community
// arguments> <address> <name>.0. The community arguments are those of
// CommunityFile::CommunityArguments: none when snmpget reads the community
// from its private file, so that no listing of the board's processes shows it.
std::vector<std::string> SnmpgetArguments(const SNMPDevice& device,
                                          const std::vector<std::string>& community_arguments,
                                          const std::string& name);

// ReadSNMP: every object of `device` in order; on success the data text
// "255","<start>","name:value-...","<end>", (each field quoted and followed
// by ","). 0 when every object was answered, 1 at the first that was not.
// `log` takes the line of a replaced comma.
// `community_arguments` as SnmpgetArguments takes them.
int ReadSNMP(const SNMPMainStructure& s, const SNMPDevice& device,
             const std::vector<std::string>& community_arguments, const CommandRunner& run,
             const std::function<void(const std::string&)>& log, std::string* data_text);

// The data text after the last failed attempt: status "0" and
// FailureDataCharacter once per object, joined by "-".
std::string FailureDataText(const SNMPMainStructure& s, const SNMPDevice& device);

// What a request asks.
struct SnmpRequest {
    int record_type = kRecordPeriodic;
    int32_t req_id = 0;
    int32_t interface_id = 0;
    int32_t device_number = 0;  // 1-based
};

// SNMPDataRecord: device number, "DeviceID" (when DeviceIDEnable is 1),
// record type, request id, interface id, device number, "name", "type",
// "address", port, the data text, "stamp", "00", "00:00:00". Fields are
// written whole.
std::string BuildSNMPRecord(const SNMPMainStructure& s, const SnmpRequest& request,
                            const SNMPDevice& device, const std::string& data_text,
                            const std::string& stamp);

}  // namespace gw::snmp
