// Kept work of a ring whose file cannot take it: an update of a row whose
// update is already kept takes that one's place instead of room of its own,
// and the row is written with the newest values, after whatever the worker
// was writing when it came.
#include "collector/record_backlog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Polls `pred` until it holds or `bound` has passed; its last result.
bool Eventually(const std::function<bool()>& pred, std::chrono::milliseconds bound = 30s) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!pred() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    return pred();
}

// A ring file that takes nothing until it is told to, and notes the values
// written into it and the outcomes reported, in order.
struct RingFile {
    std::mutex mutex;
    std::condition_variable changed;
    bool takes_rows = false;
    bool hold_next_write = false;  // a write that goes through waits for release
    bool holding = false;          // such a write is waiting
    std::vector<int> written;
    std::vector<int> outcomes;

    CorvaneRingWork Update(int value) {
        return [this, value](CorvaneMainStructure*, bool first_try) {
            std::unique_lock<std::mutex> lock(mutex);
            if (first_try || !takes_rows)
                return kRecordNotWritten;
            if (hold_next_write) {
                holding = true;
                changed.notify_all();
                changed.wait(lock, [this] { return !hold_next_write; });
                holding = false;
            }
            written.push_back(value);
            return 0;
        };
    }
    CorvaneWriteOutcome Outcome(int value) {
        return [this, value](int rc) {
            std::lock_guard<std::mutex> lock(mutex);
            outcomes.push_back(rc == 0 ? value : -value);
        };
    }
    std::vector<int> Written() {
        std::lock_guard<std::mutex> lock(mutex);
        return written;
    }
    std::vector<int> Outcomes() {
        std::lock_guard<std::mutex> lock(mutex);
        return outcomes;
    }
};

// The state the kept work is written through; the ring's worker keeps using
// it after the test's end.
CorvaneMainStructure* State() {
    static CorvaneMainStructure* s = new CorvaneMainStructure();
    return s;
}

// More updates of one row than the bound of kept work, while the file takes
// none: none of them waits for room, and once the file takes rows again the
// row is written with the newest values, after at most the one the worker
// was trying.
TEST(CollectorKeptWork, UpdatesOfOneRowTakeOnePlace) {
    static RingFile& file = *new RingFile;
    constexpr int kUpdates = static_cast<int>(kMaxKeptRecords) + 10;
    // On a thread of its own, left behind if an update waits for room.
    static std::atomic<int> done{0};
    std::thread([] {
        for (int v = 1; v <= kUpdates; ++v)
            if (ApplyOrKeepRingWork(State(), Source::kDIO, "acknowledgement", file.Update(v),
                                    file.Outcome(v), "7\n01/05/2024 10:00:00") == kRecordKept)
                ++done;
    }).detach();
    ASSERT_TRUE(Eventually([] { return done.load() == kUpdates; }, 10s))
        << done.load() << " of " << kUpdates << " updates kept; the next waits for room";
    {
        std::lock_guard<std::mutex> lock(file.mutex);
        file.takes_rows = true;
    }
    ASSERT_TRUE(
        Eventually([&] { return !file.Written().empty() && file.Written().back() == kUpdates; }));
    const std::vector<int> written = file.Written();
    EXPECT_LE(written.size(), 2u);
    EXPECT_EQ(file.Outcomes(), written);
}

// An update of the row that the worker is writing at that moment: the write
// under way ends, and the newer update is written after it, before the
// work kept after it; every outcome is reported once, in that order.
TEST(CollectorKeptWork, AnUpdateOfTheRowBeingWrittenIsWrittenAfterIt) {
    static RingFile& file = *new RingFile;
    const std::string row_a = "7\n01/05/2024 10:00:00";
    EXPECT_EQ(ApplyOrKeepRingWork(State(), Source::kAIO, "acknowledgement", file.Update(1),
                                  file.Outcome(1), row_a),
              kRecordKept);
    {
        std::unique_lock<std::mutex> lock(file.mutex);
        file.hold_next_write = true;
        file.takes_rows = true;
        ASSERT_TRUE(file.changed.wait_for(lock, 10s, [&] { return file.holding; }));
    }
    EXPECT_EQ(ApplyOrKeepRingWork(State(), Source::kAIO, "acknowledgement", file.Update(2),
                                  file.Outcome(2), row_a),
              kRecordKept);
    EXPECT_EQ(ApplyOrKeepRingWork(State(), Source::kAIO, "acknowledgement", file.Update(3),
                                  file.Outcome(3), "8\n01/05/2024 10:00:01"),
              kRecordKept);
    {
        std::lock_guard<std::mutex> lock(file.mutex);
        file.hold_next_write = false;
    }
    file.changed.notify_all();
    EXPECT_TRUE(Eventually([&] { return file.Outcomes().size() == 3; }));
    EXPECT_EQ(file.Written(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(file.Outcomes(), (std::vector<int>{1, 2, 3}));
}

}  // namespace
