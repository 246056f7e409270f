/*
 * Builds the text of digital input records and keeps the alarm state that feeds them. Input states
 * become a dash-joined values field, which BuildDIRecord wraps with marks, device and times.
 * MaintainAlarmLatches works on the shared InputPubData from one pass to the next, relying on the
 * time stamps and sent flags it left there before.
 */
#include "dio_service/dio_records.h"

#include <cstdio>

#include "records/request_reply.h"

namespace gw::dio {

namespace {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

// The state is used as the character itself, so it has to be a character code: '1' (49) prints as
// 1, while the number 1 would put a control byte in the record.
char ValueChar(uint8_t state) {
    return state == kUnusedInput ? '8' : static_cast<char>(state);
}

// States '0', '1' and kUnusedInput give "0-1-8"; a read failure gives "9-9-9" without looking at
// the states. Otherwise states must hold at least count entries. A count of 0 gives an empty
// string.
std::string JoinValues(const uint8_t* states, int count, bool read_failure) {
    std::string values;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            values += '-';
        }
        values += read_failure ? '9' : ValueChar(states[i]);
    }
    return values;
}

// Texts are quoted and numbers are bare; a reader of the record depends on this order of fields.
std::string BuildDIRecord(const gw::records::IoFixedPacketConfig& marks,
                          const std::string& device_id, int record_type, int64_t request_id,
                          const std::string& values, const std::string& read_time) {
    std::string text;
    text += Quoted(marks.Registerstartmark) + ",";
    text += Quoted(device_id) + ",";
    text += std::to_string(record_type) + ",";
    text += std::to_string(request_id) + ",";
    text += Quoted("99") + ",";
    text += Quoted(values) + ",";
    text += Quoted(read_time) + ",";
    text += "0,";
    text += Quoted(kNoTxTime) + ",";
    text += Quoted(marks.Registerendmark);
    return text;
}

std::string BuildDIRequestReply(const DIEventPubData& reply) {
    return gw::records::BuildRequestReply(reply.ui8_SrcId, reply.ui8_InputType, reply.ui8_InputName,
                                          std::to_string(reply.ui8_Value), reply.i8_TimeStamp);
}

void MaintainAlarmLatches(InputPubData& data, int count, int32_t clear_http, int32_t clear_ftp) {
    for (int i = 0; i < count; ++i) {
        InputAlarmPubData& a = data.InputAlarm[static_cast<size_t>(i)];
        int32_t& sent = data.i32_FirstTimeSetSentFlag[static_cast<size_t>(i)];
        // Must come first, as it judges what the previous pass left. A set alarm stamped T1 is
        // marked sent in pass one and cleared in pass two if clear_http is 1. If a new alarm
        // stamped T2 arrives in between, the stamps differ, so the flag survives pass two and can
        // go in pass three.
        if (a.i32_SetAlarmFlag == 1 && a.i8_SetAlarmTimeStamp == a.i8_SetAlarmTimeStamp_old &&
            clear_http == 1 && sent == 1) {
            a.i32_SetAlarmFlag = 0;
            sent = 0;
        }
        if (a.i32_SetAlarmFlag == 1 && a.i32_ResetAlarmFlag == 1) {
            std::printf("Set and Reset Alarm Flags are one For INPUT:%d\n", i + 1);
            const int later = gw::iosvc::CompareTimeSlots(a.i8_SetAlarmTimeStamp.c_str(),
                                                          a.i8_ResetAlarmTimeStamp.c_str());
            if (clear_http == 1 && later == -1) {
                a.i32_SetAlarmFlag = 0;
                std::printf("HTTP: Clearing i32_SetAlarmFlag  to 0\n");
            } else if (clear_http != 1 && clear_ftp != 1 && later == -1) {
                a.i32_SetAlarmFlag = 0;
            }
            a.i32_FirstTimeSetAlarmFlag[0] = 0;
            a.i8_SetAlarmTimeStamp_old = a.i8_SetAlarmTimeStamp;
            sent = 1;
        } else if (a.i32_SetAlarmFlag == 1) {
            std::printf("Set Is One and Reset Alarm Flags is Zero For INPUT:%d\n", i + 1);
            a.i32_FirstTimeSetAlarmFlag[0] = 0;
            a.i8_SetAlarmTimeStamp_old = a.i8_SetAlarmTimeStamp;
            sent = 1;
        } else if (a.i32_ResetAlarmFlag == 1) {
            std::printf("Set is Zero and Reset Alarm Flags is one For INPUT:%d\n", i + 1);
            a.i32_FirstTimeResetAlarmFlag[0] = 0;
        } else {
            std::printf("None is One :%d\n", i + 1);
        }
    }
}

// Latch mode reports the states passed in; otherwise each input's live value is used, with its old
// state standing in where the record is not valid. Here read_failure counts only in latch mode.
std::string DigitalRecordValues(const InputPubData& data, const uint8_t* old_states, int count,
                                bool latch_mode, bool read_failure) {
    if (latch_mode) {
        return JoinValues(old_states, count, read_failure);
    }
    uint8_t states[kMaxInputs] = {};
    for (int i = 0; i < count && i < kMaxInputs; ++i) {
        const InputStateRecord& record = data.InputState[static_cast<size_t>(i)];
        states[i] = record.i32_Valid == 1 ? record.ui8_Value : old_states[i];
    }
    return JoinValues(states, count, false);
}

uint8_t RequestStatus(const InputPubData& data, int32_t di_number, int count, bool latch_mode) {
    // Numbers start at 1, so 0 and negatives are turned away before the subtraction and the cast
    // to size_t.
    if (di_number < 1 || di_number > count || di_number > kMaxInputs) {
        return kUnusedInput;
    }
    const size_t i = static_cast<size_t>(di_number - 1);
    return latch_mode ? data.InputAlarm[i].ui8_SetAlarmDataBuffer : data.InputState[i].ui8_Value;
}

bool IsDuplicateEventRecord(const InputPubData& data, const std::string& read_time,
                            const std::string& values) {
    // Both must match: the same values at a new time make a new record.
    return read_time == data.ui8_ReadTimeStamp_old && values == data.ui8_ValuesField_old;
}

}  // namespace gw::dio
