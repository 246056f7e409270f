/*
 * Turns relay commands into timed ControlData publishes. SetUp fills one table entry and marks it
 * pending; Pass later walks the table, lets RunEntry advance each pending entry by the clock, and
 * then replies if a command came in since the last pass. One mutex and one condition variable join
 * the two sides, so a command lands wholly before a pass or wholly after it. Periods are checked
 * only when a pass runs, so a switch can come late by the gap between passes.
 */
#include "command_processor/relay_engine.h"

#include <cstdio>

#include "command_processor/ravelle_messages.h"

namespace gw::command {

void Initialize_RelayParameters(RelayParameters& e, const RelayCommand& command) {
    // Clearing all five flags first leaves an entry with at most one action. RunEntry tests them
    // in a fixed order, so a flag left over from an earlier command could win over the new one.
    e.ui8_OnActionArrivedFlag = 0;
    e.ui8_OffActionArrivedFlag = 0;
    e.ui8_OnOffActionArrivedFlag = 0;
    e.ui8_ContinuousOnActionArrivedFlag = 0;
    e.ui8_ContinuousOffActionArrivedFlag = 0;
    e.i32_RelayOnTime = 0;
    e.i32_RelayOffTime = 0;
    switch (e.ui8_RelayAction) {
        case kContinuousOn:
            e.ui8_ContinuousOnActionArrivedFlag = 1;
            break;
        case kContinuousOff:
            e.ui8_ContinuousOffActionArrivedFlag = 1;
            break;
        case kOnForPeriod:
            e.ui8_OnActionArrivedFlag = 1;
            e.i32_OnActionPeriod = command.on_period;
            // A started flag of 0 makes the next pass publish the first switch and take the start
            // time then, so the period counts from that pass and not from the command's arrival.
            e.ui8_OnActionStartedFlag = 0;
            break;
        case kOffForPeriod:
            e.ui8_OffActionArrivedFlag = 1;
            e.i32_OffActionPeriod = command.off_period;
            e.ui8_OffActionStartedFlag = 0;
            break;
        case kOnOffCycle:
            e.ui8_OnOffActionArrivedFlag = 1;
            e.i32_OnOffAction_OnPeriod = command.on_period;
            e.i32_OnOffAction_OffPeriod = command.off_period;
            e.ui8_OnOffActionRelayOnFlag = 0;
            break;
        default:
            std::printf("Invalid Action\n");
            return;
    }
    std::printf(
        "OnAction = %d, OffAction = %d, OnOffAction = %d, ContinuousOn = %d, "
        "ContinuousOff = %d\n",
        e.ui8_OnActionArrivedFlag, e.ui8_OffActionArrivedFlag, e.ui8_OnOffActionArrivedFlag,
        e.ui8_ContinuousOnActionArrivedFlag, e.ui8_ContinuousOffActionArrivedFlag);
    std::printf("OnPeriod = %d, OffPeriod = %d\n", command.on_period, command.off_period);
}

bool RelayEngine::SetUp(const RelayCommand& command, const std::string& control_topic,
                        int32_t request_id, const std::string& record,
                        const std::string& command_topic, uint64_t* ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Relays count from 1 and the table from 0: relay 3 uses entries_[2].
    RelayParameters& e = entries_[command.relay - 1];
    e.i8_ControlTopic = control_topic;
    e.ui8_ActionPendingFlag = 1;
    e.ui8_RelayAction = command.action;
    e.ui32_RequestId = request_id;
    e.i8_Record = record;
    // Must follow the assignment of ui8_RelayAction, which the initializer reads from the entry to
    // choose the flag.
    Initialize_RelayParameters(e, command);
    command_arrived_ = true;
    // The engine keeps one topic, so when several commands arrive before a pass, the last one's
    // topic gets the single reply.
    command_topic_ = command_topic;
    // Read under the same lock that stored the command: with passes_ at 7 the ticket is 7, and the
    // pass that takes the count to 8 is the first to see this command.
    if (ticket != nullptr) {
        *ticket = passes_;
    }
    // Pause and WaitForPassAfter wait on the same condition variable for different things, so
    // waking just one thread might wake the wrong one.
    changed_.notify_all();
    return e.ui8_OnOffActionArrivedFlag == 1;
}

void RelayEngine::WaitForPassAfter(uint64_t ticket) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return passes_ > ticket; });
}

void RelayEngine::Pause(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before sleeping, so a command set up before the pause began ends it
    // at once.
    changed_.wait_for(lock, pause, [&] { return command_arrived_; });
}

int32_t RelayEngine::Entry1RequestId() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_[0].ui32_RequestId;
}

RelayParameters RelayEngine::Entry(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_[index];
}

int RelayEngine::Switch(int index, bool on) {
    records::ControlData control;
    control.io_type = records::kControlDigitalOutput;
    control.number = index + 1;
    control.digital_value = on ? 1 : 0;
    control.request_id = entries_[0].ui32_RequestId;
    return io_.publish(entries_[index].i8_ControlTopic, PackControlDataPublishMsg(control));
}

// Advances one entry by one step; the caller holds the lock. The period actions publish their
// first switch, then compare the elapsed time on each pass until the opposite switch finishes
// them. The cycle alternates and keeps its pending flag, and a continuous action finishes in a
// single step.
void RelayEngine::RunEntry(int index) {
    RelayParameters& e = entries_[index];
    const int relay = index + 1;
    if (e.ui8_OnActionArrivedFlag == 1) {
        // A period of 0 never starts the action, so the entry stays pending without publishing
        // until another command replaces it.
        if (e.ui8_OnActionStartedFlag == 0 && e.i32_OnActionPeriod >= 1) {
            if (Switch(index, true) != 0) {
                publish_failed_ = true;
            }
            e.ui8_OnActionStartedFlag = 1;
            e.i32_RelayOnTime = io_.now();
        }
        if (e.ui8_OnActionStartedFlag == 1) {
            const int32_t now = io_.now();
            std::printf("Relay%d will be off after %ld seconds\n", relay,
                        static_cast<long>(e.i32_OnActionPeriod - (now - e.i32_RelayOnTime)));
            // With a period of 5 started at 1000, a pass at 1004 finds 4 elapsed and waits; one at
            // 1005 switches off, clears the entry and writes its row.
            if (now - e.i32_RelayOnTime >= e.i32_OnActionPeriod) {
                Switch(index, false);
                e.ui8_ActionPendingFlag = 0;
                e.ui8_OnActionArrivedFlag = 0;
                io_.write_row(e.i8_Record, 0);
            }
        }
    } else if (e.ui8_OffActionArrivedFlag == 1) {
        if (e.ui8_OffActionStartedFlag == 0 && e.i32_OffActionPeriod >= 1) {
            if (Switch(index, false) != 0) {
                publish_failed_ = true;
            }
            e.ui8_OffActionStartedFlag = 1;
            e.i32_RelayOffTime = io_.now();
        }
        if (e.ui8_OffActionStartedFlag == 1) {
            const int32_t now = io_.now();
            std::printf("Relay%d will be on after %ld seconds\n", relay,
                        static_cast<long>(e.i32_OffActionPeriod - (now - e.i32_RelayOffTime)));
            if (now - e.i32_RelayOffTime >= e.i32_OffActionPeriod) {
                Switch(index, true);
                e.ui8_ActionPendingFlag = 0;
                e.ui8_OffActionArrivedFlag = 0;
                io_.write_row(e.i8_Record, 0);
            }
        }
    } else if (e.ui8_OnOffActionArrivedFlag == 1) {
        const int32_t now = io_.now();
        if (e.ui8_OnOffActionRelayOnFlag == 1) {
            // An off period of 0 never ends the on phase, so the relay stays on. The else branch
            // likewise needs an on period of at least 1 before it switches on. A fresh entry has
            // an off time of 0, so the first pass switches on once the clock reads at least the
            // off period.
            if (e.i32_OnOffAction_OffPeriod >= 1 &&
                now - e.i32_RelayOnTime >= e.i32_OnOffAction_OnPeriod) {
                Switch(index, false);
                e.ui8_OnOffActionRelayOnFlag = 0;
                e.i32_RelayOffTime = now;
                e.i32_RelayOnTime = 0;
            }
        } else if (e.i32_OnOffAction_OnPeriod >= 1 &&
                   now - e.i32_RelayOffTime >= e.i32_OnOffAction_OffPeriod) {
            // A cycle also switches on in later passes with no command to answer. Counting a
            // failure there would leave publish_failed_ set and turn the next command's reply into
            // RELAY=FAIL.
            if (Switch(index, true) != 0 && command_arrived_) {
                publish_failed_ = true;
            }
            e.ui8_OnOffActionRelayOnFlag = 1;
            e.i32_RelayOnTime = now;
            e.i32_RelayOffTime = 0;
        }
    } else if (e.ui8_ContinuousOnActionArrivedFlag == 1 ||
               e.ui8_ContinuousOffActionArrivedFlag == 1) {
        const bool on = e.ui8_ContinuousOnActionArrivedFlag == 1;
        if (Switch(index, on) != 0) {
            publish_failed_ = true;
        }
        e.ui8_ActionPendingFlag = 0;
        (on ? e.ui8_ContinuousOnActionArrivedFlag : e.ui8_ContinuousOffActionArrivedFlag) = 0;
        io_.write_row(e.i8_Record, 0);
    }
}

void RelayEngine::Pass() {
    // Held through the whole pass, including the io_ callbacks, so a callback that called one of
    // this engine's locking methods would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    for (int index = 0; index < kRelayCount; ++index) {
        if (entries_[index].ui8_ActionPendingFlag == 1) {
            RunEntry(index);
        }
    }
    ++passes_;
    // Waiters wake here but need the mutex to go on, so they return only after this pass has also
    // sent its reply.
    changed_.notify_all();
    if (!command_arrived_) {
        return;
    }
    // A result goes only to a command topic that names a reply topic.
    if (command_topic_.find("EREQ") != std::string::npos ||
        command_topic_.find("IREQ") != std::string::npos) {
        io_.reply(command_topic_, publish_failed_ ? "RELAY=FAIL" : "RELAY=SUCCESS");
    }
    // Reset even when the topic asks for no reply; otherwise Pause would stop waiting and a
    // failure would count against the next command.
    command_arrived_ = false;
    publish_failed_ = false;
}

}  // namespace gw::command
