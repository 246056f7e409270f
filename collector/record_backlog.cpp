#include "collector/record_backlog.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "collector/send_gate.h"
#include "collector/source_info.h"
#include "common/log.h"
#include "common/time_utils.h"

namespace {

// One piece of kept work, with the modem details as they were when it
// arrived (an RS485 row takes them).
struct KeptWork {
    const char* what = "record";
    CorvaneRingWork work;
    CorvaneWriteOutcome outcome;
    std::string row;        // the row an update changes (empty: none)
    unsigned replaced = 0;  // how often a later update of its row took its place
    std::string network_operator;
    std::string network_mode;
    std::string signal_strength;
};

// One ring's queue and its worker.
struct RingQueue {
    std::condition_variable work;  // a piece of work was kept
    std::deque<KeptWork> kept;     // oldest first; the worker takes the front
    size_t kept_in_episode = 0;    // pieces kept since the queue was last empty
    // The worker's own copy of the collector state: it writes through the
    // copy, so that the modem details the network thread refreshes on every
    // message are never read while they change. Made when the worker starts.
    std::unique_ptr<CorvaneMainStructure> state;
};

// The queues and what goes with them. Never destroyed: the workers may still
// wait on them when the process ends.
struct Backlog {
    std::mutex mutex;              // guards the queues and the counts below
    std::condition_variable room;  // a kept piece of work was done
    RingQueue ring[kSourceCount];
    size_t kept = 0;               // pieces kept over all rings
    bool held_in_episode = false;  // the bound was reached since nothing was kept
};
Backlog& g_backlog = *new Backlog;

// The collector state the network thread works on. A ring's number goes
// from it to the ring's worker and back under g_backlog.mutex: while the ring
// has kept work only its worker writes the ring, and once its queue is empty
// only the network thread does.
CorvaneMainStructure* g_state = nullptr;

void Announce(const char* line) {
    printf("%s\n", line);
    WriteLogMessage("%s", line);
}

void RingWorker(Source src) {
    RingQueue& q = g_backlog.ring[src];
    const char* name = SourceInfo(src).name;
    for (;;) {
        // The worker's own copy of the oldest piece: a later update of the
        // same row may take its place in the queue while it is written.
        KeptWork head;
        CorvaneMainStructure* w = q.state.get();
        {
            std::unique_lock<std::mutex> lock(g_backlog.mutex);
            q.work.wait(lock, [&] { return !q.kept.empty(); });
            head = q.kept.front();
            w->CorvaneDBData.ui16_DBRecordNumber[src] =
                g_state->CorvaneDBData.ui16_DBRecordNumber[src];
            w->b_RecordNumberRead[src] = g_state->b_RecordNumberRead[src];
            w->CorvaneDBData.i8_NetworkOperator = head.network_operator;
            w->CorvaneDBData.i8_NetworkMode = head.network_mode;
            w->CorvaneDBData.i8_SignalStrength = head.signal_strength;
        }
        // The gate stays shut while the row changes and opens once its
        // outcome has set the send state, so the pass that follows sees both.
        CloseSendGateForInsert();
        const int rc = head.work(w, false);
        if (rc == kRecordNotWritten) {
            OpenSendGate();
            printf("The oldest kept %s %s can not be written yet: next try in %u ms\n", name,
                   head.what, kKeptRecordRetryPauseMs);
            SleepInMilliSecond(kKeptRecordRetryPauseMs, true);
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(g_backlog.mutex);
            g_state->CorvaneDBData.ui16_DBRecordNumber[src] =
                w->CorvaneDBData.ui16_DBRecordNumber[src];
            g_state->b_RecordNumberRead[src] = w->b_RecordNumberRead[src];
        }
        if (head.outcome)
            head.outcome(rc);
        OpenSendGate();
        std::lock_guard<std::mutex> lock(g_backlog.mutex);
        // A later update of the row took this one's place while it was
        // written: that one is written next, as it would have been after it.
        if (q.kept.front().replaced != head.replaced)
            continue;
        q.kept.pop_front();
        --g_backlog.kept;
        if (q.kept.empty()) {
            char line[200];
            snprintf(line, sizeof line,
                     "All %zu kept %s records and acknowledgements are written: %s records are "
                     "stored as they arrive again",
                     q.kept_in_episode, name, name);
            Announce(line);
            q.kept_in_episode = 0;
        }
        if (g_backlog.kept == 0)
            g_backlog.held_in_episode = false;
        g_backlog.room.notify_all();
    }
}

// Adds the work at the end of its ring's queue, waiting for room first (the
// caller holds `lock` on g_backlog.mutex); an update of a row that an update
// already kept changes takes that one's place instead.
void Keep(std::unique_lock<std::mutex>& lock, CorvaneMainStructure* s, Source src, const char* what,
          const CorvaneRingWork& work, const CorvaneWriteOutcome& outcome, const std::string& row) {
    const char* name = SourceInfo(src).name;
    RingQueue& q = g_backlog.ring[src];
    if (!row.empty()) {
        for (auto kept = q.kept.rbegin(); kept != q.kept.rend(); ++kept) {
            if (kept->row != row)
                continue;
            kept->what = what;
            kept->work = work;
            kept->outcome = outcome;
            ++kept->replaced;
            printf("%s %s takes the place of the kept one of its row (%zu kept)\n", name, what,
                   g_backlog.kept);
            return;
        }
    }
    if (g_backlog.kept >= kMaxKeptRecords) {
        // Told once while work is kept: as the queues drain, the messages
        // the broker held come in faster than they are written, and the
        // bound is met again and again.
        const bool first = !g_backlog.held_in_episode;
        g_backlog.held_in_episode = true;
        if (first) {
            char line[160];
            snprintf(line, sizeof line,
                     "%zu records are kept: no more messages are taken until one of them is stored",
                     g_backlog.kept);
            Announce(line);
        }
        g_backlog.room.wait(lock, [] { return g_backlog.kept < kMaxKeptRecords; });
        if (first)
            Announce("A kept record is written: messages are taken again");
    }
    if (q.kept.empty()) {
        char line[240];
        snprintf(line, sizeof line,
                 "%s records can not be stored now: they are kept in arrival order (at most %zu "
                 "of all sources) and stored as soon as their database takes rows again",
                 name, kMaxKeptRecords);
        Announce(line);
    }
    if (g_state == nullptr)
        g_state = s;  // the configuration is complete and no longer changes
    if (!q.state) {
        // The worker starts with the first piece of work it is to do.
        q.state.reset(new CorvaneMainStructure(*s));
        std::thread(RingWorker, src).detach();
    }
    KeptWork kept;
    kept.what = what;
    kept.work = work;
    kept.outcome = outcome;
    kept.row = row;
    kept.network_operator = s->CorvaneDBData.i8_NetworkOperator;
    kept.network_mode = s->CorvaneDBData.i8_NetworkMode;
    kept.signal_strength = s->CorvaneDBData.i8_SignalStrength;
    q.kept.push_back(std::move(kept));
    ++q.kept_in_episode;
    ++g_backlog.kept;
    printf("%s %s kept to be written later (%zu kept)\n", name, what, g_backlog.kept);
    q.work.notify_one();
}

}  // namespace

int ApplyOrKeepRingWork(CorvaneMainStructure* s, Source src, const char* what,
                        const CorvaneRingWork& work, const CorvaneWriteOutcome& outcome,
                        const std::string& row) {
    {
        std::unique_lock<std::mutex> lock(g_backlog.mutex);
        if (!g_backlog.ring[src].kept.empty()) {
            Keep(lock, s, src, what, work, outcome, row);
            return kRecordKept;
        }
    }
    // Nothing of this ring is kept, so its worker writes nothing: this thread
    // alone writes the ring until it keeps something. A full or locked file
    // is not waited for here: the work is kept at once and the ring's worker
    // tries it again.
    const int rc = work(s, true);
    if (rc != kRecordNotWritten) {
        if (outcome)
            outcome(rc);
        return rc;
    }
    std::unique_lock<std::mutex> lock(g_backlog.mutex);
    Keep(lock, s, src, what, work, outcome, row);
    return kRecordKept;
}

int StoreCorvaneRecord(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args,
                       const CorvaneWriteOutcome& outcome) {
    // The write's own copy of the record: a kept record outlives the caller's
    // texts.
    struct Record {
        std::string text;
        std::string read_time;
        CorvaneWriteArgs args;
        explicit Record(const CorvaneWriteArgs& a)
            : text(a.text), read_time(a.read_time), args(CorvaneRecordText{text, read_time}) {
            args.line = a.line;
            args.slot = a.slot;
            args.request_id = a.request_id;
            args.site_id = a.site_id;
            args.device_id = a.device_id;
            args.kind = a.kind;
        }
    };
    auto record = std::make_shared<const Record>(args);
    return ApplyOrKeepRingWork(
        s, src, "record",
        [record, src](CorvaneMainStructure* state, bool first_try) {
            return WriteCorvaneRecord(state, src, record->args, first_try);
        },
        outcome);
}
