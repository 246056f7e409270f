// The four messages of the digital I/O service, byte for byte:
//   DIORecord             "<","D1",0,17,"99","1-0-0-1","<time>",0,"00/00/00 00:00:00",">" + NUL
//   DIEventCompleteRecord the same layout with record type 2 and the event id
//   DIEvent               "<","D1","DI","DI3",0,"<time>",">" + NUL (records/io_events.h)
//   DIRequestReply        "<","D1","REQ17","DI2","49","<time>",">" (no NUL)
// Times are day-first stamps. The builders return the text without the
// terminating zero byte; kWithNul says whether the message carries it.
#pragma once

#include <cstdint>
#include <string>

#include "dio_service/dio_types.h"

namespace gw::dio {

// The transmit time of a record not yet sent.
constexpr const char* kNoTxTime = "00/00/00 00:00:00";

// The settings and values this record's form depends on, over their ranges
// (any other value behaves as one of these): the collector's reader is run
// over every combination of them (tests/roundtrip). A new setting of the
// record belongs here.
constexpr bool kLatchModeRange[] = {false, true};  // HoldPrevState 1, any other value
constexpr int kRecordTypeRange[] = {0, 2};         // digital record, event record
constexpr bool kReadFailureRange[] = {false, true};

// The character a table byte contributes to a values field: the state
// characters as they are, '8' for an input not in use.
char ValueChar(uint8_t state);

// "s1-s2-...-sn" of the first `count` bytes of `states`; every value '9'
// when `read_failure`.
std::string JoinValues(const uint8_t* states, int count, bool read_failure);

// A digital or event record: the ten fields around the values text.
std::string BuildDIRecord(const gw::records::IoFixedPacketConfig& marks,
                          const std::string& device_id, int record_type, int64_t request_id,
                          const std::string& values, const std::string& read_time);

// The reply to a per-input request: the status byte in decimal.
std::string BuildDIRequestReply(const DIEventPubData& reply);

// The latch upkeep of the latch mode before a digital record is packed
// (ClearPrevStatesBasedOnHTTPRequest `clear_http`, ...FTP `clear_ftp`).
void MaintainAlarmLatches(InputPubData& data, int count, int32_t clear_http, int32_t clear_ftp);

// The values of a digital record. Latch mode: the filtered states `old_states`
// (all '9' after a failed read). Plain mode: each input's last unchanged
// state, or its filtered state while it has none yet, so that every input
// always has its one value in its place.
std::string DigitalRecordValues(const InputPubData& data, const uint8_t* old_states, int count,
                                bool latch_mode, bool read_failure);

// The status of DI `di_number` in a per-input reply: 8 outside 1..count; in
// latch mode the state held at the input's last alarm-open (0 before one),
// otherwise its last recorded state.
uint8_t RequestStatus(const InputPubData& data, int32_t di_number, int count, bool latch_mode);

// Duplicate test of an event record: the same read time and the same values
// as the last event record built.
bool IsDuplicateEventRecord(const InputPubData& data, const std::string& read_time,
                            const std::string& values);

}  // namespace gw::dio
