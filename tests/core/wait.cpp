/*
 * Polls on the calling thread against a steady-clock deadline; the last check catches an event
 * that came during the final sleep.
 */
#include "tests/core/wait.h"

#include <thread>

namespace gwtest {

bool WaitUntil(const std::function<bool()>& pred, milliseconds timeout, milliseconds step) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred())
            return true;
        std::this_thread::sleep_for(step);
    }
    return pred();
}

}  // namespace gwtest
