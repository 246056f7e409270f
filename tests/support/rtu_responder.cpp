/*
 * Plays a scripted slave on a serial line. Start opens the device and launches a thread; its loop
 * polls, logs the bytes that arrive, cuts them into requests and writes back what the script
 * returns for each. The script and the descriptor are set before the thread starts, and Stop
 * closes the descriptor after the join, so only the byte log needs the mutex.
 */
#include "tests/support/rtu_responder.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "tests/support/modbus_sim.h"
#include "tests/support/pty_pair.h"

namespace gwtest {

RtuResponder::~RtuResponder() {
    Stop();
}

bool RtuResponder::Start(const std::string& device_path, Script script) {
    script_ = std::move(script);
    fd_ = OpenRawTty(device_path);
    if (fd_ < 0) {
        ADD_FAILURE() << "cannot open " << device_path;
        return false;
    }
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void RtuResponder::Stop() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::vector<uint8_t> RtuResponder::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void RtuResponder::Run() {
    std::vector<uint8_t> pending;
    while (!stopping_) {
        struct pollfd pfd = {fd_, POLLIN, 0};
        // The 20 ms limit makes an idle loop look at the stop flag again, so Stop need not wait
        // for traffic.
        if (::poll(&pfd, 1, 20) <= 0)
            continue;
        uint8_t buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.insert(received_.end(), buffer, buffer + n);
        }
        pending.insert(pending.end(), buffer, buffer + n);
        // Bytes may arrive in any split: 20 pending bytes give two requests and leave 4 for the
        // next read.
        while (pending.size() >= 8) {
            const std::vector<uint8_t> request(pending.begin(), pending.begin() + 8);
            pending.erase(pending.begin(), pending.begin() + 8);
            ++requests_;
            const std::vector<uint8_t> answer = script_(request);
            if (!answer.empty() && ::write(fd_, answer.data(), answer.size()) < 0) {
                // The far end went away; the test sees the missing answer.
            }
        }
    }
}

std::vector<uint8_t> ReadAnswer(uint8_t slave, uint8_t function,
                                const std::vector<uint16_t>& values) {
    std::vector<uint8_t> answer = {slave, function, static_cast<uint8_t>(2 * values.size())};
    for (uint16_t v : values) {
        answer.push_back(static_cast<uint8_t>(v >> 8));
        answer.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    const uint16_t crc = ModbusCrc16(answer.data(), answer.size());
    // Modbus RTU sends the CRC low byte first, unlike the registers, where 0x1234 goes out as
    // 0x12, 0x34.
    answer.push_back(static_cast<uint8_t>(crc & 0xFF));
    answer.push_back(static_cast<uint8_t>(crc >> 8));
    return answer;
}

}  // namespace gwtest
