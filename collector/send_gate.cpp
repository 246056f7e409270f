#include "collector/send_gate.h"

#include <mutex>

#include "collector/corvane_types.h"

namespace {

// Guards the gate's changes together with the count below, so that an
// opening and a reader's close are never interleaved.
std::mutex g_gate_mutex;
uint32_t g_openings = 0;       // openings since start-up
uint32_t g_pass_openings = 0;  // the count when the current pass tested the gate

}  // namespace

void OpenSendGate() {
    std::lock_guard<std::mutex> lock(g_gate_mutex);
    gi32_SendRecordsFlag = 1;
    ++g_openings;
}

void CloseSendGateForInsert() {
    std::lock_guard<std::mutex> lock(g_gate_mutex);
    gi32_SendRecordsFlag = 0;
}

bool SendGateOpenForPass() {
    std::lock_guard<std::mutex> lock(g_gate_mutex);
    g_pass_openings = g_openings;
    return gi32_SendRecordsFlag.load() == 1;
}

void CloseSendGateAfterRead() {
    std::lock_guard<std::mutex> lock(g_gate_mutex);
    if (g_openings == g_pass_openings)
        gi32_SendRecordsFlag = 0;
}

void ResetSendGate() {
    std::lock_guard<std::mutex> lock(g_gate_mutex);
    gi32_SendRecordsFlag = 0;
    g_openings = 0;
    g_pass_openings = 0;
}
