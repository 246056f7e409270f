// The four relays' timed actions: a RELAY command sets up an entry of the
// relay table (network thread); the engine's passes on the main thread run
// each pending entry's action, switching the relay by ControlData messages
// to the digital I/O service, and answer the command once with
// RELAY=SUCCESS or RELAY=FAIL after the first pass that follows it.
//
// The table, the two flags and the command's topic are shared by the two
// threads and always used under the engine's one lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "records/command_text.h"

namespace gw::command {

using records::RelayCommand;

constexpr int kRelayCount = 4;

// RelayAction codes.
enum RelayAction : uint8_t {
    kContinuousOn = 0,
    kContinuousOff = 1,
    kOnForPeriod = 2,
    kOffForPeriod = 3,
    kOnOffCycle = 4,
};

struct RelayParameters {
    uint8_t ui8_ActionPendingFlag = 0;
    uint8_t ui8_RelayAction = 0;
    int32_t ui32_RequestId = 0;
    std::string i8_ControlTopic;
    uint8_t ui8_OnActionArrivedFlag = 0;
    uint8_t ui8_OffActionArrivedFlag = 0;
    uint8_t ui8_OnOffActionArrivedFlag = 0;
    uint8_t ui8_ContinuousOnActionArrivedFlag = 0;
    uint8_t ui8_ContinuousOffActionArrivedFlag = 0;
    int32_t i32_OnActionPeriod = 0;
    int32_t i32_OffActionPeriod = 0;
    int32_t i32_OnOffAction_OnPeriod = 0;
    int32_t i32_OnOffAction_OffPeriod = 0;
    uint8_t ui8_OnActionStartedFlag = 0;
    uint8_t ui8_OffActionStartedFlag = 0;
    uint8_t ui8_OnOffActionRelayOnFlag = 0;
    int32_t i32_RelayOnTime = 0;
    int32_t i32_RelayOffTime = 0;
    // The RELAY command's own text, for the row its completion writes.
    std::string i8_Record;
};

// Sets the action flags, periods and times of `entry` from its action and
// the command's periods (an entry's earlier action stops).
void Initialize_RelayParameters(RelayParameters& entry, const RelayCommand& command);

// What the engine does to the world, given by the daemon (and by tests).
struct RelayEngineIo {
    // Publishes `payload` on `topic`; 0 when accepted.
    std::function<int(const std::string& topic, const std::string& payload)> publish;
    // Writes a command log row.
    std::function<void(const std::string& record, uint16_t status)> write_row;
    // Answers the RELAY command that arrived on `command_topic`.
    std::function<void(const std::string& command_topic, const std::string& result)> reply;
    // Whole seconds of the monotonic clock.
    std::function<int32_t()> now;
};

class RelayEngine {
  public:
    explicit RelayEngine(RelayEngineIo io) : io_(std::move(io)) {}

    // A valid RELAY command (network thread): the entry of its relay gets the
    // control topic, the action, the request id and the command text, and the
    // RELAY result is due after the next pass, on the reply topic of
    // `command_topic`. True when the entry now runs the endless cycle.
    // `ticket`, when given, takes the number of passes run so far: the pass
    // that answers the command is the one that takes the count above it.
    bool SetUp(const RelayCommand& command, const std::string& control_topic, int32_t request_id,
               const std::string& record, const std::string& command_topic,
               uint64_t* ticket = nullptr);

    // Returns once the pass after `ticket` (from SetUp) has run, so that the
    // command it set up has been carried out and answered.
    void WaitForPassAfter(uint64_t ticket);

    // The engine's pause between two passes: up to `pause`, ended early by a
    // command waiting for its pass.
    void Pause(std::chrono::milliseconds pause);

    // The request id of relay entry 1, which every ControlData carries.
    int32_t Entry1RequestId();

    // One pass over the four entries, then the RELAY result.
    void Pass();

    // A copy of an entry, for tests.
    RelayParameters Entry(int index);

  private:
    // Switches relay `index` + 1 on or off; 0 when the publish was accepted.
    int Switch(int index, bool on);
    void RunEntry(int index);

    RelayEngineIo io_;
    std::mutex mutex_;                 // guards everything below
    std::condition_variable changed_;  // a command set up, or a pass run
    uint64_t passes_ = 0;
    RelayParameters entries_[kRelayCount];
    bool command_arrived_ = false;
    bool publish_failed_ = false;
    std::string command_topic_;
};

}  // namespace gw::command
