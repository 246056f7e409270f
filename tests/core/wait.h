// Bounded waiting, the one rule every test waits by.
//
// A test never sleeps for a fixed time: it polls for the event it expects and
// gives up after a bound. The poll returns as soon as the event is there, so a
// generous bound costs nothing while things work, and a missing event fails
// the test instead of hanging it.
#pragma once

#include <chrono>
#include <functional>

namespace gwtest {

using std::chrono::milliseconds;
using std::chrono::seconds;

// How long a test waits for an event that must come (a line the daemon
// prints, a message it publishes, a row it stores). Long enough for a busy
// two-core machine running the whole suite under the sanitizers; an
// absence is never checked by waiting this out (see MqttCapture::Sync and
// the barriers in the tests).
inline constexpr milliseconds kMustCome{30000};

// Polls `pred` every `step` until it returns true or `timeout` has passed.
// Returns the last result of `pred` (it is evaluated once more at the bound).
bool WaitUntil(const std::function<bool()>& pred, milliseconds timeout = kMustCome,
               milliseconds step = milliseconds(20));

}  // namespace gwtest
