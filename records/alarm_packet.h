// ModbusAlarmPacket: the meter poller's alarm pass writes one for a line-1
// meter whose alarms or events changed (on PellmarPubTopic5), and the poller
// reads it back as its alarm request (on PellmarSubTopic4), answered by a
// type 2 meter record carrying both masks:
//   "S,meter,line,alarm,event,kind,E"
// S and E the configured register marks, the numbers in signed decimal (a
// mask with bit 31 set is negative), kind "2" (alarms changed) or "3" (only
// events did); published without a NUL.
//
// The reader takes fields 2 to 5 and nothing else: the marks are whatever the
// configuration holds, so the first field is skipped unjudged and the kind
// and the end mark are not read. The request topic takes outside input too:
// each of the four numbers is one only when written whole
// (common/number_parse.h, no blanks).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gw::records {

// What the writer can be given. Every setting the writer takes has its range
// here, so that the round trip (records/tests/alarm_packet_test.cpp) covers it.
//  - the marks (Registerstartmark, Registerendmark of FixedPacketConfig.cfg):
//    AlarmPacketMarks();
//  - the meter: kAlarmPacketFirstMeter..kAlarmPacketLastMeter (line 1's table);
//  - the line: kAlarmPacketLine, the only line the pass watches;
//  - the masks: any 32 bits;
//  - the kind: kAlarmPacketKinds.
inline constexpr int32_t kAlarmPacketFirstMeter = 1;
inline constexpr int32_t kAlarmPacketLastMeter = 100;
inline constexpr int32_t kAlarmPacketLine = 1;
inline constexpr const char* kAlarmPacketKinds[] = {"2", "3"};

// Every text a register mark setting holds: the configuration reader keeps
// one character of it, any byte a configuration string can hold (0x01..0xFF,
// "," and the quotes among them), and "" when the key is missing.
std::vector<std::string> AlarmPacketMarks();

// The numbers the packet carries.
struct ModbusAlarmPacket {
    int32_t meter = 0;
    int32_t line = 0;
    uint32_t alarm_status = 0;
    uint32_t event_status = 0;
};

// The packet's text ("%s,%d,%d,%d,%d,%s,%s").
std::string WriteModbusAlarmPacket(const std::string& start_mark, const std::string& end_mark,
                                   const ModbusAlarmPacket& packet, const char* kind);

// Reads `payload` up to its first NUL: the start mark is the text before the
// first "," (or "," itself when the text opens with ",,": no writer leaves
// the meter empty), then the meter, the line and the two masks as whole
// 32-bit decimal numbers, each closed by "," or by the end of the text.
// nullopt when any of the four is missing or not a whole number. The numbers
// are given back as written: what they name is the caller's to check.
std::optional<ModbusAlarmPacket> ReadModbusAlarmPacket(const std::string& payload);

}  // namespace gw::records
