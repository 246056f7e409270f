/*
 * Decides from the wall-clock minute which data sources to ask for data and sends the requests
 * through the sink. StartupSweep comes first and ignores intervals; Pass is then called repeatedly
 * and re-arms what was published in an earlier minute, marks what is due and sends what is marked.
 * A due mark, a published flag that blocks repeats and the minute of the last request carry this
 * from step to step. The pauses happen inside these calls, so a pass lasts at least as long as its
 * pauses.
 */
#include "request_scheduler/scheduler.h"

#include <cstdio>

namespace gw::vendrik {

namespace {

constexpr int kNamedSources = 3;  // AIO, DIO, TEMPERATURE
constexpr int kStartup = 0;
constexpr int kPeriodic = 1;

// The interval is tested for being positive before the modulo, so 0 is never a divisor. With 90
// seconds, minute 3 gives 180 % 90 = 0 and is due, while minute 1 gives 60 and is not.
bool Due(int32_t enable, int32_t interval, uint8_t minute) {
    return enable == 1 && interval > 0 && (static_cast<int32_t>(minute) * 60) % interval == 0;
}

}  // namespace

// The four counts are copied here, but the other settings are read through the reference at each
// use, so the configuration must outlive the scheduler.
Scheduler::Scheduler(const CorvaneMainStructure& config, RequestSink& sink)
    : config_(config), sink_(sink) {
    const CorvaneSourcesConfigT& c = config_.CorvaneSourcesConfig;
    i32_No_Of_Sources = c.i32_No_Of_Sources;
    i32_No_Of_RS485Sources = c.i32_No_Of_RS485Sources;
    i32_No_Of_RS232Sources = c.i32_No_Of_RS232Sources;
    i32_No_Of_SNMPSources = c.i32_No_Of_SNMPSources;
}

void Scheduler::Pause(uint32_t milliseconds) {
    sink_.Sleep(milliseconds);
}

void Scheduler::AppDataReq(int source) {
    static const int kAppIds[kNamedSources] = {kAppIdAIO, kAppIdDIO, kAppIdTemperature};
    if (source < 0 || source >= kNamedSources ||
        config_.CorvaneSourcesConfig.i32_DataSourcesEnableFlags[source] != 1) {
        return;
    }
    gi32_AppDataReqId[source] += 1;
    publishAppDataRequest(sink_, config_.CorvaneMqttTopics.AppDataReqPublishTopic, kAppIds[source],
                          gi32_AppDataReqId[source]);
    // Only the minute is stamped here; Pass sets the published flag. A start-up request therefore
    // leaves the source unblocked, and the first pass of a due minute asks again.
    gui8_AppDataReqPublishedMinute[source] = ui8_CurrentMinute;
}

// Start-up mode skips the due mark but not the enable flag. The published flag is set here and not
// in Pass, so a start-up request also blocks a repeat within minute 0.
void Scheduler::AppDataMultiReq(int mode) {
    const CorvaneSourcesConfigT& c = config_.CorvaneSourcesConfig;
    const uint32_t pause =
        config_.CorvaneGenericConfig.ui16_SleepIntervalbetweensuccessiveEnergyMetersInMilliSec;
    const bool send = c.i32_DataSourcesRS485EnableFlags[0] == 1 &&
                      (mode == kStartup || gui8_PublishRS485AppDataReqFlags[0][0] == 1);
    if (send) {
        gi32_RS485ReqId[0][0] += 1;
        gui8_PublishRS485AppDataReqFlags[0][0] = 0;
        gui8_AppDataReqRS485Published[0][0] = 1;
        // This call already sleeps once after publishing, and the Pause at the end follows in
        // either case: a sent request costs two pauses, a skipped one costs one.
        publishAppDataMultiRequest(sink_, config_.CorvaneMqttTopics.AppDataMultiReqPublishTopic,
                                   gi32_RS485ReqId[0][0], 1, 1, pause);
        gui8_RS485PublishedMinute[0] = ui8_CurrentMinute;
    }
    Pause(pause);
}

void Scheduler::AppDataMultiReqRS232(int mode) {
    const CorvaneSourcesConfigT& c = config_.CorvaneSourcesConfig;
    // Unlike the RS485 step, this one tests the meter count, so a line without meters sends
    // nothing even at start-up.
    const bool send = c.i32_DataSourcesRS232EnableFlags[0] == 1 &&
                      c.i32_No_Of_RS232MetersPerLine[0] >= 1 &&
                      (mode == kStartup || gui8_PublishRS232AppDataReqFlags[0] == 1);
    if (send) {
        gi32_RS232ReqId[0] += 1;
        gui8_PublishRS232AppDataReqFlags[0] = 0;
        gui8_AppDataReqRS232Published[0] = 1;
        publishAppDataMultiRequestRS232(sink_,
                                        config_.CorvaneMqttTopics.AppDataMultiReqPublishTopicRS232,
                                        gi32_RS232ReqId[0], 1);
        gui8_RS232PublishedMinute = ui8_CurrentMinute;
    }
    Pause(config_.CorvaneGenericConfig.ui16_SleepIntervalbetweensuccessiveRS232MetersInMilliSec);
}

void Scheduler::AppDataMultiReqSNMP(int mode) {
    const CorvaneSourcesConfigT& c = config_.CorvaneSourcesConfig;
    // Devices count from 1 and their tables from 0, hence d - 1; the second bound keeps that index
    // inside the tables. The pause is taken on each turn, also for a device that is not due or
    // lies beyond the line's count.
    for (int d = 1; d <= config_.Max_No_Of_DevicesSNMP && d <= kMaxSNMPDevices; ++d) {
        const bool send = c.i32_DataSourcesSNMPEnableFlags[0] == 1 &&
                          d <= c.i32_No_Of_SNMPDevicesPerLine[0] &&
                          (mode == kStartup || gui8_PublishSNMPAppDataReqFlags[d - 1] == 1);
        if (send) {
            gi32_SNMPDeviceReqId[d - 1] += 1;
            gui8_PublishSNMPAppDataReqFlags[d - 1] = 0;
            gui8_AppDataReqSNMPPublished[d - 1] = 1;
            publishAppDataMultiRequestSNMP(
                sink_, config_.CorvaneMqttTopics.AppDataMultiReqPublishTopicSNMP,
                gi32_SNMPDeviceReqId[d - 1], d, 1);
            gui8_SNMPPublishedMinute = ui8_CurrentMinute;
        }
        Pause(
            config_.CorvaneGenericConfig.ui16_SleepIntervalbetweensuccessiveSNMPDevicesInMilliSec);
    }
}

void Scheduler::CheckPeriodicPublishInterval(int source, uint8_t minute) {
    const CorvaneSourcesConfigT& c = config_.CorvaneSourcesConfig;
    if (source >= kNamedSources) {
        return;
    }
    if (Due(c.i32_DataSourcesEnableFlags[source], c.i32_DataSourcesPublishInterval[source],
            minute)) {
        PubAppDataReq[source] = 1;
        gi32_DueSourceCount += 1;
    }
}

void Scheduler::CheckPeriodicRS485PublishInterval(uint8_t minute) {
    const CorvaneSourcesConfigT& c = config_.CorvaneSourcesConfig;
    if (Due(c.i32_DataSourcesRS485EnableFlags[0], c.i32_DataSourcesRS485PublishInterval[0],
            minute)) {
        gui8_PublishRS485AppDataReqFlags[0][0] = 1;
    }
}

void Scheduler::CheckPeriodicRS232PublishInterval(uint8_t minute) {
    const CorvaneSourcesConfigT& c = config_.CorvaneSourcesConfig;
    if (Due(c.i32_DataSourcesRS232EnableFlags[0], c.i32_DataSourcesRS232PublishInterval[0],
            minute)) {
        gui8_PublishRS232AppDataReqFlags[0] = 1;
    }
}

void Scheduler::CheckPeriodicSNMPPublishInterval(int device, uint8_t minute) {
    const CorvaneSourcesConfigT& c = config_.CorvaneSourcesConfig;
    if (Due(c.i32_DataSourcesSNMPEnableFlags[0], c.i32_DataSourcesSNMPPublishInterval[0], minute)) {
        gui8_PublishSNMPAppDataReqFlags[device - 1] = 1;
    }
}

// A published flag is cleared only when the minute differs from the one stamped with the request,
// so a call within the same minute keeps the block. The due count is zeroed on each call, which
// limits it to one pass.
void Scheduler::ResetAppDataReqFlags(uint8_t minute) {
    const CorvaneSourcesConfigT& c = config_.CorvaneSourcesConfig;
    gi32_DueSourceCount = 0;
    for (int i = 0; i < kNamedSources && i < i32_No_Of_Sources; ++i) {
        if (c.i32_DataSourcesPublishInterval[i] > 0 &&
            minute != gui8_AppDataReqPublishedMinute[i] && gui8_AppDataReqPublished[i] == 1) {
            gui8_AppDataReqPublished[i] = 0;
        }
    }
    if (i32_No_Of_RS485Sources >= 1 && c.i32_DataSourcesRS485PublishInterval[0] > 0 &&
        minute != gui8_RS485PublishedMinute[0]) {
        for (auto& meter : gui8_AppDataReqRS485Published) {
            meter[0] = 0;
        }
    }
    if (i32_No_Of_RS232Sources >= 1 && c.i32_DataSourcesRS232PublishInterval[0] > 0 &&
        minute != gui8_RS232PublishedMinute) {
        for (uint8_t& meter : gui8_AppDataReqRS232Published) {
            meter = 0;
        }
    }
    if (i32_No_Of_SNMPSources >= 1 && c.i32_DataSourcesSNMPPublishInterval[0] > 0 &&
        minute != gui8_SNMPPublishedMinute) {
        for (int d = 0; d < c.i32_No_Of_SNMPDevicesPerLine[0] && d < kMaxSNMPDevices; ++d) {
            if (gui8_AppDataReqSNMPPublished[d] == 1) {
                gui8_AppDataReqSNMPPublished[d] = 0;
                std::printf("SNMP App Data Publish flag resetted for SNMP Device[%d]\n", d);
            }
        }
    }
}

void Scheduler::StartupSweep() {
    const CorvaneGenericConfigT& g = config_.CorvaneGenericConfig;
    Pause(g.ui16_IntervalBetweenEachAppDataReq);
    for (int i = 0; i < i32_No_Of_Sources; ++i) {
        AppDataReq(i);
        if (g.ui16_IntervalBetweenEachAppDataReq != 0) {
            Pause(g.ui16_IntervalBetweenEachAppDataReq);
        }
    }
    AppDataMultiReqRS232(kStartup);
    Pause(500);
    if (config_.DisableVendrik == 0) {
        AppDataMultiReq(kStartup);
        Pause(g.ui16_IntervalBetweenEachAppDataReq);
    }
    Pause(g.ui16_IntervalBetweenEachAppDataReq);
    AppDataMultiReqSNMP(kStartup);
    Pause(g.ui16_IntervalBetweenEachAppDataReq);
    // Before any pass the current minute is 0, and so are the stamps of the sweep. The line
    // sources therefore stay blocked, and a first pass in minute 0 does not ask them again.
    ResetAppDataReqFlags(ui8_CurrentMinute);
}

void Scheduler::Pass(uint8_t minute) {
    const CorvaneSourcesConfigT& c = config_.CorvaneSourcesConfig;
    ui8_CurrentMinute = minute;
    // Re-arming has to come before the due checks: a 60 s source published in minute 4 is still
    // blocked when minute 5 begins, and the checks below would skip it in this pass.
    if (ui8_CurrentMinute != gui8_PreviousMinute) {
        ResetAppDataReqFlags(ui8_CurrentMinute);
        gui8_PreviousMinute = ui8_CurrentMinute;
    }
    for (int i = 0; i < i32_No_Of_Sources; ++i) {
        if (gui8_AppDataReqPublished[i] == 0) {
            CheckPeriodicPublishInterval(i, ui8_CurrentMinute);
        }
    }
    if (i32_No_Of_RS232Sources >= 1 && c.i32_No_Of_RS232MetersPerLine[0] >= 1 &&
        gui8_AppDataReqRS232Published[0] == 0) {
        CheckPeriodicRS232PublishInterval(ui8_CurrentMinute);
    }
    if (config_.DisableVendrik == 0 && i32_No_Of_RS485Sources >= 1 &&
        c.i32_No_Of_RS485MetersPerLine[0] >= 1 && gui8_AppDataReqRS485Published[0][0] == 0) {
        CheckPeriodicRS485PublishInterval(ui8_CurrentMinute);
    }
    if (i32_No_Of_SNMPSources >= 1) {
        for (int d = 1; d <= config_.Max_No_Of_DevicesSNMP && d <= kMaxSNMPDevices; ++d) {
            if (d <= c.i32_No_Of_SNMPDevicesPerLine[0] &&
                gui8_AppDataReqSNMPPublished[d - 1] == 0) {
                CheckPeriodicSNMPPublishInterval(d, ui8_CurrentMinute);
            }
        }
    }
    for (int i = 0; i < i32_No_Of_Sources; ++i) {
        if (PubAppDataReq[i] != 1) {
            continue;
        }
        AppDataReq(i);
        PubAppDataReq[i] = 0;
        // The test is on how many sources were due, not on how many are left, so the last of two
        // is followed by a pause as well.
        if (gi32_DueSourceCount > 1) {
            Pause(config_.CorvaneGenericConfig.ui16_IntervalBetweenEachAppDataReq);
        }
        gui8_AppDataReqPublished[i] = 1;
    }
    // These steps are called whether or not anything is due; without a due mark they send nothing
    // but still pause.
    AppDataMultiReqRS232(kPeriodic);
    if (config_.DisableVendrik == 0) {
        AppDataMultiReq(kPeriodic);
    }
    AppDataMultiReqSNMP(kPeriodic);
    ResetAppDataReqFlags(ui8_CurrentMinute);
}

}  // namespace gw::vendrik
