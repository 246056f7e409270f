// Work on a ring that its database file cannot take now (the data disk is
// full or failing, the file stays locked) is not dropped: records to insert
// and the status updates of acknowledgements are kept, each ring's in arrival
// order, and a worker of that ring's own does them as soon as its file takes
// them again. While a ring has kept work, every newer record or status update
// of that ring joins the end of its queue, so nothing is written ahead of an
// older piece of work of its own ring; the other rings go on storing at once.
//
// The kept work of all rings together is bounded. When the bound is reached,
// the message callback waits for room before it returns; libmosquitto reads
// nothing more from the broker meanwhile, so the broker keeps every later
// message for the collector's persistent session (acknowledgements too) until
// a kept piece of work is done. That is back-pressure on the network thread,
// not a pause: the network thread makes one attempt and keeps the work when
// the file fails; the ring's further attempts and their pauses run on the
// ring's worker.
//
// An update of a row (an acknowledgement's status) whose row an update already
// kept changes does not take room of its own: it takes the kept one's place
// in the queue. Both set the same columns of the same row, so the row ends as
// after both in arrival order. While the disk stays full, a row in flight is
// sent again after every publish interval and both forwarders answer each
// sending: those answers hold one place between them, not two per interval.
//
// Kept work lives in memory only (the disk that would hold it is the one that
// is full): a kill while work is kept loses it, at most kMaxKeptRecords, as
// it loses the one message being handled in the callback. A lost status
// update leaves its row unsent, so the row is sent again.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "collector/ring_writer.h"

// How many records and status updates are kept at most, over all rings; the
// rest wait at the broker. Small, because a kill loses what is kept: as many
// as the broker's in-flight window hands over at once.
constexpr size_t kMaxKeptRecords = kRedeliveryWindow;

// What StoreCorvaneRecord and ApplyOrKeepRingWork return besides the work's
// own results: the work is kept and is done later.
constexpr int kRecordKept = 3;

// Pause between two tries of a ring's oldest kept work (milliseconds).
constexpr unsigned kKeptRecordRetryPauseMs = 2000;

// What the caller does with the outcome of a piece of work (its result other
// than kRecordNotWritten), at once or, for kept work, once it is done on the
// ring's worker. It runs on the network thread or on a worker and must only
// print and set the send state.
using CorvaneWriteOutcome = std::function<void(int rc)>;

// One piece of work on a ring, written through `s` (the collector state on
// the network thread, the worker's own copy on a worker). `first_try`: the
// network thread's one attempt, which ends at the first failure of the file
// instead of pausing between the ring's attempts. Returns kRecordNotWritten
// when the file could not take it, so that it is tried again later.
using CorvaneRingWork = std::function<int(CorvaneMainStructure* s, bool first_try)>;

// Runs `work` of `src` on the network thread: at once while nothing of its
// ring is kept (the outcome is reported before the call returns), else, or
// when the file cannot take it, kept (kRecordKept; the outcome follows when
// it is done). Waits for room while kMaxKeptRecords pieces are kept. `what`
// names the work in the lines ("record", "acknowledgement"). `row` names the
// row an update changes (empty for a record): a kept update of the same row
// is replaced by this one, which then takes no room of its own.
int ApplyOrKeepRingWork(CorvaneMainStructure* s, Source src, const char* what,
                        const CorvaneRingWork& work, const CorvaneWriteOutcome& outcome,
                        const std::string& row = std::string());

// Stores one record of `src` through ApplyOrKeepRingWork. Returns the
// writer's result (0 stored, -1 refused, kRecordAlreadyStored) or
// kRecordKept.
int StoreCorvaneRecord(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args,
                       const CorvaneWriteOutcome& outcome);
