// The minute clock of the data path: the start-up sweep, the due test on the
// local minute, the published flags and their re-arming, and the request
// steps with their counters and pauses. Runs on the main thread only; the
// minute comes in from the caller (the daemon reads the local clock, tests
// pass it), and every request and pause goes through a RequestSink.
//
// A source is due in minute m when it is enabled (1), its interval I is
// positive and (m x 60) mod I is 0: the wall-clock minute is compared, not
// the time since the last request, so 300 s gives minutes 0, 5, 10, ...,
// 420 s ends each hour with a 4-minute gap and anything above 3540 s means
// minute 0 of every hour. It is requested in the first pass of a due minute,
// blocked for the rest of that minute by its published flag and re-armed in
// the first pass of the next minute. The start-up sweep stamps its requests
// with minute 0, so a start in a due minute requests AIO, DIO and
// TEMPERATURE twice in it (and RS485, RS232 and SNMP too unless it is
// minute 0).
#pragma once

#include <cstdint>

#include "request_scheduler/request_messages.h"
#include "request_scheduler/vendrik_config.h"

namespace gw::vendrik {

class Scheduler {
  public:
    Scheduler(const CorvaneMainStructure& config, RequestSink& sink);

    // The start-up sweep: every enabled source once, whatever its interval.
    void StartupSweep();
    // One pass of the minute loop with the minute (0..59) read for it (the
    // caller sleeps MainWhileLoopSleepInterval before reading it).
    void Pass(uint8_t minute);

    // Request ids of the last request of AIO (0), DIO (1) and TEMPERATURE (2).
    int32_t AppDataReqId(int source) const { return gi32_AppDataReqId[source]; }

  private:
    void AppDataReq(int source);
    void AppDataMultiReq(int mode);
    void AppDataMultiReqRS232(int mode);
    void AppDataMultiReqSNMP(int mode);
    void CheckPeriodicPublishInterval(int source, uint8_t minute);
    void CheckPeriodicRS485PublishInterval(uint8_t minute);
    void CheckPeriodicRS232PublishInterval(uint8_t minute);
    void CheckPeriodicSNMPPublishInterval(int device, uint8_t minute);
    void ResetAppDataReqFlags(uint8_t minute);
    void Pause(uint32_t milliseconds);

    const CorvaneMainStructure& config_;
    RequestSink& sink_;

    // SrcFlags: the counts walked, copied when the scheduler starts.
    int32_t i32_No_Of_Sources = 0;
    int32_t i32_No_Of_RS485Sources = 0;
    int32_t i32_No_Of_RS232Sources = 0;
    int32_t i32_No_Of_SNMPSources = 0;

    // AppDataReqFlags (0 or 1). Only line 1 (and its meter 1) of RS485 and
    // RS232 takes part in requests.
    uint8_t PubAppDataReq[kMaxSources] = {};
    uint8_t gui8_AppDataReqPublished[kMaxSources] = {};
    uint8_t gui8_PublishRS485AppDataReqFlags[kMaxMetersPerRS485Line][kMaxRS485Lines] = {};
    uint8_t gui8_AppDataReqRS485Published[kMaxMetersPerRS485Line][kMaxRS485Lines] = {};
    uint8_t gui8_PublishRS232AppDataReqFlags[10] = {};
    uint8_t gui8_AppDataReqRS232Published[20] = {};
    uint8_t gui8_PublishSNMPAppDataReqFlags[kMaxSNMPDevices] = {};
    uint8_t gui8_AppDataReqSNMPPublished[kMaxSNMPDevices] = {};
    uint8_t gui8_AppDataReqPublishedMinute[kMaxSources] = {};
    uint8_t gui8_RS485PublishedMinute[kMaxRS485Lines] = {};
    uint8_t gui8_RS232PublishedMinute = 0;
    uint8_t gui8_SNMPPublishedMinute = 0;

    // Request counters: incremented before each request, never wrapped.
    int32_t gi32_AppDataReqId[kMaxSources] = {};
    int32_t gi32_RS485ReqId[kMaxMetersPerRS485Line][kMaxRS485Lines] = {};
    int32_t gi32_RS232ReqId[10] = {};
    int32_t gi32_SNMPDeviceReqId[kMaxSNMPDevices] = {};

    uint8_t ui8_CurrentMinute = 0;  // 0 until the first pass
    uint8_t gui8_PreviousMinute = 0;
    int32_t gi32_DueSourceCount = 0;
};

}  // namespace gw::vendrik
