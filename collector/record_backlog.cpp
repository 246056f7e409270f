#include "collector/record_backlog.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "collector/send_gate.h"
#include "collector/source_info.h"
#include "common/log.h"
#include "common/time_utils.h"

namespace {

// One kept record: its write arguments, owned here, and the modem details as
// they were when it arrived (an RS485 row takes them).
struct KeptRecord {
    Source src = Source::kAIO;
    std::string text;
    std::string read_time;
    int line = 0;
    int16_t slot = 0;
    int32_t request_id = 0;
    std::string site_id;
    std::string device_id;
    CorvaneRecordKind kind = kOrdinaryRecord;
    std::string network_operator;
    std::string network_mode;
    std::string signal_strength;
    CorvaneWriteOutcome outcome;

    CorvaneWriteArgs Args() const {
        CorvaneWriteArgs args({text, read_time});
        args.line = line;
        args.slot = slot;
        args.request_id = request_id;
        args.site_id = site_id;
        args.device_id = device_id;
        args.kind = kind;
        return args;
    }
};

// The queue and what goes with it. Never destroyed: the worker may still
// wait on it when the process ends.
struct Backlog {
    std::mutex mutex;              // guards the queue and the counts below
    std::condition_variable work;  // a record was kept
    std::condition_variable room;  // a kept record was written
    std::deque<KeptRecord> kept;   // oldest first; the worker takes the front
    size_t kept_in_episode = 0;    // records kept since the queue was last empty
    bool held_in_episode = false;  // the bound was reached since then
};
Backlog& g_backlog = *new Backlog;
std::mutex& g_mutex = g_backlog.mutex;
std::condition_variable& g_work = g_backlog.work;
std::condition_variable& g_room = g_backlog.room;
std::deque<KeptRecord>& g_kept = g_backlog.kept;
size_t& g_kept_in_episode = g_backlog.kept_in_episode;
bool& g_held_in_episode = g_backlog.held_in_episode;

// The collector state the network thread works on, and the worker's own copy
// of it: the worker writes through the copy, so that the modem details the
// network thread refreshes on every message are never read while they change.
// The ring numbers go from one to the other under g_mutex: while a record is
// kept only the worker writes rows, and once the queue is empty only the
// network thread does.
CorvaneMainStructure* g_state = nullptr;
CorvaneMainStructure* g_worker_state = nullptr;

void Announce(const char* line) {
    printf("%s\n", line);
    WriteLogMessage("%s", line);
}

void KeptRecordsWorker() {
    for (;;) {
        KeptRecord* head = nullptr;
        {
            std::unique_lock<std::mutex> lock(g_mutex);
            g_work.wait(lock, [] { return !g_kept.empty(); });
            // References to the elements of a deque stay valid while others
            // are added at its end.
            head = &g_kept.front();
            CorvaneMainStructure& w = *g_worker_state;
            w.CorvaneDBData.ui16_DBRecordNumber[head->src] =
                g_state->CorvaneDBData.ui16_DBRecordNumber[head->src];
            w.b_RecordNumberRead[head->src] = g_state->b_RecordNumberRead[head->src];
            w.CorvaneDBData.i8_NetworkOperator = head->network_operator;
            w.CorvaneDBData.i8_NetworkMode = head->network_mode;
            w.CorvaneDBData.i8_SignalStrength = head->signal_strength;
        }
        CloseSendGateForInsert();
        const int rc = WriteCorvaneRecord(g_worker_state, head->src, head->Args());
        OpenSendGate();
        if (rc == kRecordNotWritten) {
            printf("The oldest kept %s record can not be stored yet: next try in %u ms\n",
                   SourceInfo(head->src).name, kKeptRecordRetryPauseMs);
            SleepInMilliSecond(kKeptRecordRetryPauseMs, true);
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_state->CorvaneDBData.ui16_DBRecordNumber[head->src] =
                g_worker_state->CorvaneDBData.ui16_DBRecordNumber[head->src];
            g_state->b_RecordNumberRead[head->src] = g_worker_state->b_RecordNumberRead[head->src];
        }
        if (head->outcome)
            head->outcome(rc);
        std::lock_guard<std::mutex> lock(g_mutex);
        g_kept.pop_front();
        if (g_kept.empty()) {
            char line[160];
            snprintf(line, sizeof line,
                     "All %zu kept records are written: records are stored as they arrive again",
                     g_kept_in_episode);
            Announce(line);
            g_kept_in_episode = 0;
            g_held_in_episode = false;
        }
        g_room.notify_all();
    }
}

// Adds the record at the end of the queue, waiting for room first (the
// caller holds `lock` on g_mutex).
void Keep(std::unique_lock<std::mutex>& lock, CorvaneMainStructure* s, Source src,
          const CorvaneWriteArgs& args, const CorvaneWriteOutcome& outcome) {
    if (g_kept.size() >= kMaxKeptRecords) {
        // Told once while records are kept: as the queue drains, the messages
        // the broker held come in faster than records are written, and the
        // bound is met again and again.
        const bool first = !g_held_in_episode;
        g_held_in_episode = true;
        if (first) {
            char line[160];
            snprintf(line, sizeof line,
                     "%zu records are kept: no more messages are taken until one of them is stored",
                     g_kept.size());
            Announce(line);
        }
        g_room.wait(lock, [] { return g_kept.size() < kMaxKeptRecords; });
        if (first)
            Announce("A kept record is written: messages are taken again");
    }
    if (g_kept.empty()) {
        char line[200];
        snprintf(line, sizeof line,
                 "Records can not be stored now: they are kept in arrival order (at most %zu) and "
                 "stored as soon as their database takes rows again",
                 kMaxKeptRecords);
        Announce(line);
    }
    if (g_worker_state == nullptr) {
        // The configuration is complete and no longer changes; the worker
        // starts with the first record it is to write.
        g_state = s;
        g_worker_state = new CorvaneMainStructure(*s);
        std::thread(KeptRecordsWorker).detach();
    }
    KeptRecord kept;
    kept.src = src;
    kept.text = args.text;
    kept.read_time = args.read_time;
    kept.line = args.line;
    kept.slot = args.slot;
    kept.request_id = args.request_id;
    kept.site_id = args.site_id;
    kept.device_id = args.device_id;
    kept.kind = args.kind;
    kept.network_operator = s->CorvaneDBData.i8_NetworkOperator;
    kept.network_mode = s->CorvaneDBData.i8_NetworkMode;
    kept.signal_strength = s->CorvaneDBData.i8_SignalStrength;
    kept.outcome = outcome;
    g_kept.push_back(std::move(kept));
    ++g_kept_in_episode;
    printf("%s record kept to be stored later (%zu kept)\n", SourceInfo(src).name, g_kept.size());
    g_work.notify_one();
}

}  // namespace

int StoreCorvaneRecord(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args,
                       const CorvaneWriteOutcome& outcome) {
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        if (!g_kept.empty()) {
            Keep(lock, s, src, args, outcome);
            return kRecordKept;
        }
    }
    // No record is kept, so the worker writes nothing: this thread alone
    // writes rows until it keeps one. A full or locked file is not waited
    // for here: the record is kept at once and the worker tries it again.
    const int rc = WriteCorvaneRecord(s, src, args, true);
    if (rc != kRecordNotWritten) {
        if (outcome)
            outcome(rc);
        return rc;
    }
    std::unique_lock<std::mutex> lock(g_mutex);
    Keep(lock, s, src, args, outcome);
    return kRecordKept;
}
