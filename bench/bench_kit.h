// What the benchmarks share: the one line form in which each reports a
// figure against its reference (scripts/bench gathers these lines into its
// table), percentiles of timed samples, the anonymous resident memory of a
// process, and a local-broker client that stamps each message the moment it
// arrives, so that a latency through the broker is timed by the same
// instrument for a daemon and for its reference.
#pragma once

#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gwbench {

using Clock = std::chrono::steady_clock;

// One figure against its reference from the same run, printed as a line of
// tab-separated fields (names may hold blanks, never tabs):
//   RESULT <what> <figure> <unit> <reference> <reference figure> <ratio> <better> <target>
// The reference figure is in the figure's unit; ratio = figure / reference.
// `better` is "lower" or "higher"; `target` is the ratio aimed at ("<= 2",
// ">= 0.8") or "-".
struct Result {
    std::string what;
    double figure = 0;
    std::string unit;
    std::string reference;
    double reference_figure = 0;
    std::string better = "lower";
    std::string target = "-";
};

// Three significant digits; whole numbers from 100 on.
inline std::string Number(double v) {
    char text[32];
    if (v >= 100 && v < 1e7)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%.3g", v);
    return text;
}

inline void PrintResult(const Result& r) {
    const std::string ratio =
        r.reference_figure > 0 && r.figure >= 0 ? Number(r.figure / r.reference_figure) : "n/a";
    std::printf("RESULT\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", r.what.c_str(),
                r.figure >= 0 ? Number(r.figure).c_str() : "n/a", r.unit.c_str(),
                r.reference.c_str(),
                r.reference_figure >= 0 ? Number(r.reference_figure).c_str() : "n/a", ratio.c_str(),
                r.better.c_str(), r.target.c_str());
    std::fflush(stdout);
}

// The value below which a share `p` (0..1) of the samples lie (nearest rank).
inline double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

inline double Median(const std::vector<double>& v) {
    return Percentile(v, 0.5);
}

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// RssAnon of a process in kB (heap, stacks and tables, not the shared
// libraries' code); -1 when it cannot be read.
inline long AnonKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::atol(line.c_str() + 8);
    }
    return -1;
}

// A message and the moment it arrived.
struct Arrival {
    std::string topic;
    std::string payload;
    Clock::time_point at;
};

// A libmosquitto client of the local broker (127.0.0.1:1883) that stamps each
// message in its network thread as it arrives, and can answer a topic with
// another at once (the far end of a round trip). Publish does not wait for
// the broker's acknowledgement: the time to a message's arrival elsewhere is
// what is measured, not the handshake.
class StampClient {
  public:
    StampClient() = default;
    ~StampClient() {
        if (mosq_ != nullptr) {
            mosquitto_disconnect(mosq_);
            mosquitto_loop_stop(mosq_, false);
            mosquitto_destroy(mosq_);
        }
    }
    StampClient(const StampClient&) = delete;
    StampClient& operator=(const StampClient&) = delete;

    // `no_delay`: TCP_NODELAY on the connection (libmosquitto leaves it off, as
    // every daemon's client does); `port`: a broker of the bench's own on
    // 127.0.0.1 instead of the daemons' one.
    bool Connect(bool no_delay = false, int port = 1883,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        static std::once_flag init;
        std::call_once(init, [] { mosquitto_lib_init(); });
        static std::atomic<int> serial{0};
        const std::string id =
            "gwbench-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        mosq_ = mosquitto_new(id.c_str(), true, this);
        if (mosq_ == nullptr)
            return false;
        mosquitto_connect_callback_set(mosq_, OnConnect);
        mosquitto_subscribe_callback_set(mosq_, OnSubscribe);
        mosquitto_message_callback_set(mosq_, OnMessage);
        if (no_delay)
            mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
        if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS)
            return false;
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, timeout, [this] { return connected_; });
    }

    // Subscribes and waits for the broker's acknowledgement.
    bool Subscribe(const std::string& topic, int qos = 1,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        int mid = 0;
        if (mosquitto_subscribe(mosq_, &mid, topic.c_str(), qos) != MOSQ_ERR_SUCCESS)
            return false;
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, timeout, [&] {
            return std::find(subacks_.begin(), subacks_.end(), mid) != subacks_.end();
        });
    }

    // Every message on `from` is answered at once with the same payload on `to`
    // (set before subscribing `from`).
    void Answer(const std::string& from, const std::string& to) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[from] = to;
    }

    bool Publish(const std::string& topic, const std::string& payload, int qos = 1) {
        return mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), qos, false) == MOSQ_ERR_SUCCESS;
    }

    // The oldest message on `topic` not yet taken; std::nullopt at the bound.
    std::optional<Arrival> Next(const std::string& topic,
                                std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::deque<Arrival>& queue = arrived_[topic];
        if (!cond_.wait_for(lock, timeout, [&] { return !queue.empty(); }))
            return std::nullopt;
        Arrival a = queue.front();
        queue.pop_front();
        return a;
    }

    // Forgets what has arrived on `topic`.
    void Drop(const std::string& topic) {
        std::lock_guard<std::mutex> lock(mutex_);
        arrived_[topic].clear();
    }

  private:
    static void OnConnect(struct mosquitto*, void* self, int rc) {
        auto* c = static_cast<StampClient*>(self);
        std::lock_guard<std::mutex> lock(c->mutex_);
        c->connected_ = rc == 0;
        c->cond_.notify_all();
    }
    static void OnSubscribe(struct mosquitto*, void* self, int mid, int, const int*) {
        auto* c = static_cast<StampClient*>(self);
        std::lock_guard<std::mutex> lock(c->mutex_);
        c->subacks_.push_back(mid);
        c->cond_.notify_all();
    }
    static void OnMessage(struct mosquitto* mosq, void* self, const struct mosquitto_message* m) {
        const Clock::time_point at = Clock::now();
        auto* c = static_cast<StampClient*>(self);
        std::string payload(static_cast<const char*>(m->payload),
                            static_cast<size_t>(m->payloadlen));
        std::lock_guard<std::mutex> lock(c->mutex_);
        auto answer = c->answers_.find(m->topic);
        if (answer != c->answers_.end()) {
            mosquitto_publish(mosq, nullptr, answer->second.c_str(), m->payloadlen, m->payload,
                              m->qos, false);
            return;
        }
        c->arrived_[m->topic].push_back({m->topic, std::move(payload), at});
        c->cond_.notify_all();
    }

    struct mosquitto* mosq_ = nullptr;
    std::mutex mutex_;
    std::condition_variable cond_;
    bool connected_ = false;
    std::vector<int> subacks_;
    std::map<std::string, std::string> answers_;
    std::map<std::string, std::deque<Arrival>> arrived_;
};

// The broker's own share of a latency, measured by two clients in the same
// run (QoS 1, as the daemons publish): a hop is one message from one client
// to the other through the broker; a round trip is a message answered by the
// other client at once, back at the first. With libmosquitto's defaults (no
// TCP_NODELAY) the answer, written right after the acknowledgement of the
// message it answers, waits for the broker's delayed TCP acknowledgement
// (about 40 ms on Linux), as a daemon's answer does, unless the broker sets
// TCP_NODELAY on its side too (mosquitto's set_tcp_nodelay): `no_delay` with
// such a broker's `port` measures the round trip without that wait.
class BrokerTimer {
  public:
    BrokerTimer() {
        static std::atomic<int> serial{0};
        const std::string base = "gwbench/" + std::to_string(++serial) + "/";
        hop_ = base + "hop";
        ping_ = base + "ping";
        pong_ = base + "pong";
    }
    bool Start(bool no_delay = false, int port = 1883) {
        b_.Answer(ping_, pong_);
        return a_.Connect(no_delay, port) && b_.Connect(no_delay, port) && b_.Subscribe(hop_) &&
               b_.Subscribe(ping_) && a_.Subscribe(pong_);
    }
    // Milliseconds of one hop; -1 when the message did not come.
    double Hop() {
        const Clock::time_point start = Clock::now();
        if (!a_.Publish(hop_, "hop"))
            return -1;
        auto m = b_.Next(hop_);
        return m ? Ms(m->at - start) : -1;
    }
    double RoundTrip() {
        const Clock::time_point start = Clock::now();
        if (!a_.Publish(ping_, "ping"))
            return -1;
        auto m = a_.Next(pong_);
        return m ? Ms(m->at - start) : -1;
    }

  private:
    std::string hop_;
    std::string ping_;
    std::string pong_;
    StampClient a_;
    StampClient b_;
};

}  // namespace gwbench
