// A scripted device on the far end of a pty pair, for the faults a libmodbus
// server never makes: it reads whatever the program under test sends, keeps
// every byte, and answers each complete 8-byte read request with the bytes a
// test's script gives (a corrupted CRC, an answer from another slave, nothing
// at all).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gwtest {

class RtuResponder {
  public:
    // The answer to one request (its 8 bytes); empty: stay silent.
    using Script = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& request)>;

    RtuResponder() = default;
    ~RtuResponder();  // stops the thread
    RtuResponder(const RtuResponder&) = delete;
    RtuResponder& operator=(const RtuResponder&) = delete;

    // Opens the pty end `device_path` and serves in a thread. False (with a
    // gtest failure) when it cannot be opened.
    bool Start(const std::string& device_path, Script script);
    void Stop();

    // Every byte received so far, and the requests answered or not.
    std::vector<uint8_t> Received() const;
    size_t Requests() const { return requests_; }

  private:
    void Run();

    Script script_;
    int fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> requests_{0};
    mutable std::mutex mutex_;  // guards received_
    std::vector<uint8_t> received_;
    std::thread thread_;
};

// The full answer of `slave` to a read of `values` by `function`, with a
// correct CRC.
std::vector<uint8_t> ReadAnswer(uint8_t slave, uint8_t function,
                                const std::vector<uint16_t>& values);

}  // namespace gwtest
