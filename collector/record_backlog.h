// Records whose ring cannot take them now (the data disk is full or failing,
// the database file stays locked) are not dropped: they are kept, in arrival
// order, and a worker of their own stores them as soon as the ring takes rows
// again. While any record is kept, every newer record joins the end of the
// queue, so no record is stored ahead of an older one.
//
// The queue is bounded. When it is full, the message callback waits for room
// before it returns; libmosquitto reads nothing more from the broker
// meanwhile, so the broker keeps every later message for the collector's
// persistent session (acknowledgements too) until a kept record is stored.
// That is back-pressure on the network thread, not a pause: the network
// thread makes one attempt of a record and keeps it when the file fails; the
// ring's further attempts and their pauses run on the worker.
//
// A kept record lives in memory only (the disk that would hold it is the one
// that is full): a kill while records are kept loses them, at most
// kMaxKeptRecords, as it loses the one record being handled in the callback.
#pragma once

#include <cstddef>
#include <functional>

#include "collector/ring_writer.h"

// How many records are kept at most; the rest wait at the broker. Small,
// because a kill loses what is kept: as many as the broker's in-flight
// window hands over at once.
constexpr size_t kMaxKeptRecords = kRedeliveryWindow;

// What StoreCorvaneRecord returns besides the writer's results: the record is
// kept and is stored later.
constexpr int kRecordKept = 3;

// Pause between two tries of the oldest kept record (milliseconds).
constexpr unsigned kKeptRecordRetryPauseMs = 2000;

// What the caller does with the outcome of a write (0 stored, -1 refused,
// kRecordAlreadyStored), at once or, for a kept record, once it is stored or
// refused on the worker. It runs on the network thread or on the worker and
// must only print and set the send state.
using CorvaneWriteOutcome = std::function<void(int rc)>;

// Stores one record of `src` on the network thread: written at once while no
// record is kept (the outcome is reported before the call returns), else, or
// when its ring cannot take it, kept (kRecordKept; the outcome follows when
// it is stored). Waits for room while kMaxKeptRecords records are kept.
// Returns the writer's result or kRecordKept.
int StoreCorvaneRecord(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args,
                       const CorvaneWriteOutcome& outcome);
