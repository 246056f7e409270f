/*
 * Writes the alarm packet as comma-separated text and reads its four numbers back. The writer
 * prints the unsigned masks as signed decimal and the reader casts them back, so all 32 bits
 * survive the trip. The reader goes by position after the start mark, which it skips without
 * comparing.
 */
#include "records/alarm_packet.h"

#include "common/number_parse.h"

namespace gw::records {

std::vector<std::string> AlarmPacketMarks() {
    std::vector<std::string> marks{""};
    // An int counter can pass 0xFF and so end the loop.
    for (int byte = 0x01; byte <= 0xFF; ++byte)
        marks.emplace_back(1, static_cast<char>(byte));
    return marks;
}

std::string WriteModbusAlarmPacket(const std::string& start_mark, const std::string& end_mark,
                                   const ModbusAlarmPacket& p, const char* kind) {
    return start_mark + "," + std::to_string(p.meter) + "," + std::to_string(p.line) + "," +
           std::to_string(static_cast<int32_t>(p.alarm_status)) + "," +
           std::to_string(static_cast<int32_t>(p.event_status)) + "," + kind + "," + end_mark;
}

std::optional<ModbusAlarmPacket> ReadModbusAlarmPacket(const std::string& payload) {
    const std::string text = payload.substr(0, payload.find('\0'));
    size_t begin = 0;
    // In ",,5,1,0,0,2,E" a cut at the first comma would leave an empty meter; starting at 2 reads
    // 5.
    if (text.compare(0, 2, ",,") == 0) {
        begin = 2;  // the start mark is ","
    } else {
        const size_t comma = text.find(',');
        if (comma == std::string::npos)
            return std::nullopt;
        begin = comma + 1;
    }
    int32_t numbers[4] = {};
    for (int32_t& number : numbers) {
        if (begin > text.size())
            return std::nullopt;  // the text ended before this field
        size_t end = text.find(',', begin);
        if (end == std::string::npos)
            end = text.size();
        if (!gw::WholeNumber(text.substr(begin, end - begin), &number))
            return std::nullopt;
        begin = end + 1;
    }
    ModbusAlarmPacket packet;
    packet.meter = numbers[0];
    packet.line = numbers[1];
    packet.alarm_status = static_cast<uint32_t>(numbers[2]);
    packet.event_status = static_cast<uint32_t>(numbers[3]);
    return packet;
}

}  // namespace gw::records
