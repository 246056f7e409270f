// The fence around every libmosquitto callback: libmosquitto is C and runs the
// callbacks on its network loop, so an exception that left a callback would
// end the process (or worse, unwind through C frames). The callback's body
// runs inside the fence; a failure is reported through the daemon's reporter
// with its text and the callback returns.
//
//   void on_message(struct mosquitto*, void* obj, const struct mosquitto_message* m) {
//       CallbackFence(ReportMessageFailure, [&] { ... });
//   }
#pragma once

#include <exception>

// Receives the failure's text (std::exception::what(), or "unexpected failure").
using CallbackFailureReporter = void (*)(const char* what);

// Calls `report` with `what`; a reporter that fails in turn (out of memory
// while logging) is left at that: nothing more can be done about it here.
inline void ReportCallbackFailure(CallbackFailureReporter report, const char* what) noexcept {
    try {
        if (report != nullptr)
            report(what);
    } catch (...) {
    }
}

template <typename Body>
void CallbackFence(CallbackFailureReporter report, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        ReportCallbackFailure(report, e.what());
    } catch (...) {
        ReportCallbackFailure(report, "unexpected failure");
    }
}
