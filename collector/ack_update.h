// Send-status acknowledgements: the forwarder's "<,readtime,recnum,status,
// time,>" for a published row is written into that row, and an
// acknowledgement for the row the source published last releases the source,
// so that the send thread takes its oldest unsent row next (after 255 the
// following row, after 0 the same row again).
#pragma once

#include <cstddef>
#include <mutex>

#include "collector/corvane_types.h"

// Handles one acknowledgement of `src` (payload as received, `len` bytes; a
// terminating NUL may or may not be part of it). Its row's update is kept
// when the file cannot take it now (record_backlog.h), and the source is
// released once it is applied.
void HandleSendStatusAcknowledgement(CorvaneMainStructure* s, Source src, const char* payload,
                                     size_t len);

// The UPDATE for the values in CorvaneDBUpdate of the source: 0 when the
// statement succeeded (also when it matched no row), kRecordNotWritten when
// the database file could not take it (full, failing, locked: it can be
// tried again later), -1 otherwise. `first_try`: such a failure of the file
// ends the attempts at once, without the pauses between them.
int UpdateSourceDBRecord(CorvaneMainStructure* s, Source src, bool first_try = false);

// Guards one source's publish-and-record step against its release test: an
// acknowledgement that arrives while the send thread is still recording the
// row it just published waits for that record, so it is matched with the
// right last-sent number.
std::mutex& SourceSendMutex(Source src);

// The row `record_number` of `src` has just been published again: the
// refusals of its earlier sending no longer count. An acknowledgement with
// status 0 keeps the row unsent until then, even when the other forwarder
// answers 255 for it. The caller holds SourceSendMutex(src).
void ForgetRefusals(Source src, int32_t record_number);

// Monotonic clock in nanoseconds as a 64-bit float (0 when unreadable).
double MonotonicNanoseconds();
