// The minute clock: due minutes for the interval forms, re-arming, the
// start-up sweep's order and pauses, the request counters.
#include "request_scheduler/scheduler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace gw::vendrik {
namespace {

constexpr const char* kReq = "C/AppDataReq";
constexpr const char* kRS485 = "E/AppDataMultiReq";
constexpr const char* kRS232 = "E/AppDataMultiReqRS232";
constexpr const char* kSNMP = "E/AppDataMultiReqSNMP";

// Takes the place of the MQTT client and keeps publishes and sleeps in one list, so a test can
// check how they interleave. No time passes in Sleep.
struct Recorder : RequestSink {
    std::vector<std::string> events;  // "topic text" or "sleep ms"
    void Publish(const std::string& topic, const std::string& text) override {
        events.push_back(topic + " " + text);
    }
    void Sleep(uint32_t ms) override { events.push_back("sleep " + std::to_string(ms)); }
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const std::string& e : events) {
            // rfind with position 0 matches only at the start. The topics used here begin with C/
            // or E/, so no request is mistaken for a pause.
            if (e.rfind("sleep", 0) != 0) {
                out.push_back(e);
            }
        }
        return out;
    }
};

// Every source off; the tests switch on what they look at.
CorvaneMainStructure Base() {
    CorvaneMainStructure s;
    CorvaneSourcesConfigT& c = s.CorvaneSourcesConfig;
    // Pass gates its due checks on these counts. With them set, a test controls a source through
    // its enable flag, interval and meter or device counts.
    c.i32_No_Of_Sources = 3;
    c.i32_No_Of_RS485Sources = 1;
    c.i32_No_Of_RS232Sources = 1;
    c.i32_No_Of_SNMPSources = 1;
    s.CorvaneMqttTopics.AppDataReqPublishTopic = kReq;
    s.CorvaneMqttTopics.AppDataMultiReqPublishTopic = kRS485;
    s.CorvaneMqttTopics.AppDataMultiReqPublishTopicRS232 = kRS232;
    s.CorvaneMqttTopics.AppDataMultiReqPublishTopicSNMP = kSNMP;
    return s;
}

// Minutes (of passes run three times per minute from `from`, `minutes` long)
// in which a request went out after the start-up sweep.
std::vector<int> RequestMinutes(const CorvaneMainStructure& s, int from, int minutes) {
    Recorder r;
    Scheduler scheduler(s, r);
    // The sweep runs before the first size is taken, so its requests do not appear in the result.
    scheduler.StartupSweep();
    std::vector<int> out;
    for (int k = 0; k < minutes; ++k) {
        const int m = (from + k) % 60;
        // Three passes per minute exercise the blocking: a source asked twice in one minute would
        // put that minute in the result twice.
        for (int pass = 0; pass < 3; ++pass) {
            const size_t before = r.Requests().size();
            scheduler.Pass(static_cast<uint8_t>(m));
            for (size_t i = before; i < r.Requests().size(); ++i) {
                out.push_back(m);
            }
        }
    }
    return out;
}

TEST(Scheduler, DueMinutesFollowTheWallClockMinute) {
    struct Case {
        int32_t interval;
        int from;
        int minutes;
        std::vector<int> expected;
    };
    // The minute times 60 is what gets divided: for 420, minute 56 gives 3360 = 8 x 420, minute 0
    // gives 0 and minute 7 gives 420. For 7200, the 70 minutes from 55 cross minute 0 twice, and
    // no other minute reaches a multiple.
    const Case cases[] = {
        {300, 1, 30, {5, 10, 15, 20, 25, 30}},
        {90, 1, 10, {3, 6, 9}},
        {420, 50, 20, {56, 0, 7}},    // last gap of the hour: 4 minutes
        {7200, 55, 70, {0, 0}},       // minute 0 of every hour
        {0, 0, 5, {}},                // start-up request only
        {60, 58, 4, {58, 59, 0, 1}},  // 59 -> 0 re-arms too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        for (int source : {0, 1, 2}) {
            CorvaneMainStructure s = Base();
            s.CorvaneSourcesConfig.i32_DataSourcesEnableFlags[source] = 1;
            s.CorvaneSourcesConfig.i32_DataSourcesPublishInterval[source] = c.interval;
            EXPECT_EQ(RequestMinutes(s, c.from, c.minutes), c.expected) << source;
        }
    }
    // The line sources by the same rule.
    CorvaneMainStructure s = Base();
    CorvaneSourcesConfigT& c = s.CorvaneSourcesConfig;
    c.i32_DataSourcesRS485EnableFlags[0] = 1;
    c.i32_DataSourcesRS485PublishInterval[0] = 300;
    c.i32_No_Of_RS485MetersPerLine[0] = 2;
    c.i32_DataSourcesRS232EnableFlags[0] = 1;
    c.i32_DataSourcesRS232PublishInterval[0] = 600;
    c.i32_No_Of_RS232MetersPerLine[0] = 1;
    c.i32_DataSourcesSNMPEnableFlags[0] = 1;
    c.i32_DataSourcesSNMPPublishInterval[0] = 900;
    c.i32_No_Of_SNMPDevicesPerLine[0] = 2;
    s.Max_No_Of_DevicesSNMP = 2;
    // RS485 is due at 5, 10, 15 and 20, RS232 at 10 and 20, SNMP at 15. SNMP sends one request per
    // device, so minute 15 counts 1 + 2 = 3, while RS485 sends one for the line although it has
    // two meters.
    EXPECT_EQ(RequestMinutes(s, 1, 20), (std::vector<int>{5, 10, 10, 15, 15, 15, 20, 20}));
}

// Start minutes 0 and 7 separate two kinds of blocking. The sweep marks the line sources as
// published in minute 0, so passes in minute 0 leave them blocked, while minute 7 differs from the
// stamp and re-arms them. AIO and TEMPERATURE are not blocked by the sweep and go out again in
// both cases.
TEST(Scheduler, StartMinuteGetsTwoRequestsAndIdsCountPerSource) {
    for (int start : {0, 7}) {
        SCOPED_TRACE(start);
        CorvaneMainStructure s = Base();
        CorvaneSourcesConfigT& c = s.CorvaneSourcesConfig;
        for (int i = 0; i < 3; ++i) {
            c.i32_DataSourcesEnableFlags[i] = 1;
            c.i32_DataSourcesPublishInterval[i] = 60;
        }
        c.i32_DataSourcesEnableFlags[1] = 2;  // only 1 enables
        c.i32_DataSourcesRS485EnableFlags[0] = 1;
        c.i32_DataSourcesRS485PublishInterval[0] = 60;
        c.i32_No_Of_RS485MetersPerLine[0] = 3;
        c.i32_DataSourcesRS232EnableFlags[0] = 1;
        c.i32_DataSourcesRS232PublishInterval[0] = 60;
        c.i32_No_Of_RS232MetersPerLine[0] = 1;
        c.i32_DataSourcesSNMPEnableFlags[0] = 1;
        c.i32_DataSourcesSNMPPublishInterval[0] = 60;
        c.i32_No_Of_SNMPDevicesPerLine[0] = 2;
        s.Max_No_Of_DevicesSNMP = 2;
        Recorder r;
        Scheduler scheduler(s, r);
        scheduler.StartupSweep();
        scheduler.Pass(static_cast<uint8_t>(start));
        scheduler.Pass(static_cast<uint8_t>(start));
        std::vector<std::string> expected = {
            "C/AppDataReq <,1,1,>",
            "C/AppDataReq <,15,1,>",
            "E/AppDataMultiReqRS232 <,13,1,1,>",
            "E/AppDataMultiReq <,12,1,1,>",
            "E/AppDataMultiReqSNMP <,14,1,1,1,>",
            "E/AppDataMultiReqSNMP <,14,1,2,1,>",
            "C/AppDataReq <,1,2,>",
            "C/AppDataReq <,15,2,>",
        };
        // The line sources keep the order RS232, RS485, SNMP, and their counters run separately,
        // so each of these carries id 2.
        if (start != 0) {
            expected.insert(
                expected.end(),
                {"E/AppDataMultiReqRS232 <,13,2,1,>", "E/AppDataMultiReq <,12,2,1,>",
                 "E/AppDataMultiReqSNMP <,14,2,1,1,>", "E/AppDataMultiReqSNMP <,14,2,2,1,>"});
        }
        EXPECT_EQ(r.Requests(), expected);
        scheduler.Pass(static_cast<uint8_t>(start + 1));
        // One request from the sweep, one from the start minute and one from the minute after make
        // 3; the repeated pass adds none. Source 1 has enable value 2, so its counter stays at 0.
        EXPECT_EQ(scheduler.AppDataReqId(0), 3);
        EXPECT_EQ(scheduler.AppDataReqId(1), 0);
        EXPECT_EQ(scheduler.AppDataReqId(2), 3);
    }
}

// Compares the full sequence of requests and pauses. The four settings have different lengths, 10,
// 20, 30 and 40 ms, so a sleep in the list shows which setting it came from.
TEST(Scheduler, PausesOfTheSweepAndOfAPass) {
    CorvaneMainStructure s = Base();
    CorvaneSourcesConfigT& c = s.CorvaneSourcesConfig;
    c.i32_No_Of_Sources = 5;  // indexes 3 and 4 are walked, send nothing
    c.i32_DataSourcesEnableFlags[0] = 1;
    c.i32_DataSourcesPublishInterval[0] = 60;
    c.i32_DataSourcesEnableFlags[2] = 1;
    c.i32_DataSourcesPublishInterval[2] = 120;
    c.i32_DataSourcesRS485EnableFlags[0] = 1;
    c.i32_DataSourcesRS485PublishInterval[0] = 60;
    c.i32_No_Of_RS485MetersPerLine[0] = 1;
    c.i32_No_Of_SNMPDevicesPerLine[0] = 1;
    s.Max_No_Of_DevicesSNMP = 1;  // SNMP line disabled: pause only
    CorvaneGenericConfigT& g = s.CorvaneGenericConfig;
    g.ui16_IntervalBetweenEachAppDataReq = 10;
    g.ui16_SleepIntervalbetweensuccessiveEnergyMetersInMilliSec = 20;
    g.ui16_SleepIntervalbetweensuccessiveRS232MetersInMilliSec = 30;
    g.ui16_SleepIntervalbetweensuccessiveSNMPDevicesInMilliSec = 40;
    Recorder r;
    Scheduler scheduler(s, r);
    scheduler.StartupSweep();
    // After the opening pause, the five sources give five pauses of 10, sent or not. RS232 is
    // disabled and still pauses 30; RS485 pauses 20 twice, once in the builder and once in the
    // step.
    EXPECT_EQ(r.events, (std::vector<std::string>{
                            "sleep 10", "C/AppDataReq <,1,1,>", "sleep 10", "sleep 10",
                            "C/AppDataReq <,15,1,>", "sleep 10", "sleep 10", "sleep 10", "sleep 30",
                            "sleep 500", "E/AppDataMultiReq <,12,1,1,>", "sleep 20", "sleep 20",
                            "sleep 10", "sleep 10", "sleep 40", "sleep 10"}));
    r.events.clear();
    scheduler.Pass(2);  // AIO and TEMPERATURE both due: a pause after each
    EXPECT_EQ(r.events,
              (std::vector<std::string>{"C/AppDataReq <,1,2,>", "sleep 10", "C/AppDataReq <,15,2,>",
                                        "sleep 10", "sleep 30", "E/AppDataMultiReq <,12,2,1,>",
                                        "sleep 20", "sleep 20", "sleep 40"}));
    r.events.clear();
    // 180 % 120 = 60, so TEMPERATURE is not due, the due count is 1 and the pause of 10
    // disappears.
    scheduler.Pass(3);  // AIO alone: no pause after it
    EXPECT_EQ(r.events, (std::vector<std::string>{"C/AppDataReq <,1,3,>", "sleep 30",
                                                  "E/AppDataMultiReq <,12,3,1,>", "sleep 20",
                                                  "sleep 20", "sleep 40"}));
}

// The RS232 step tests its meter count itself. The RS485 count is tested in Pass, ahead of the due
// check, so the sweep still sends one request for an empty line.
TEST(Scheduler, DisabledRS485AndEmptyLines) {
    CorvaneMainStructure s = Base();
    CorvaneSourcesConfigT& c = s.CorvaneSourcesConfig;
    c.i32_DataSourcesRS485EnableFlags[0] = 1;
    c.i32_DataSourcesRS485PublishInterval[0] = 60;
    c.i32_No_Of_RS485MetersPerLine[0] = 0;  // start-up request only
    c.i32_DataSourcesRS232EnableFlags[0] = 1;
    c.i32_DataSourcesRS232PublishInterval[0] = 60;
    c.i32_No_Of_RS232MetersPerLine[0] = 0;  // nothing at all
    EXPECT_EQ(RequestMinutes(s, 3, 3), std::vector<int>{});
    {
        Recorder r;
        Scheduler scheduler(s, r);
        scheduler.StartupSweep();
        EXPECT_EQ(r.Requests(), std::vector<std::string>{"E/AppDataMultiReq <,12,1,1,>"});
    }
    // c refers into s, so these changes reach the scheduler built below. With meters present and
    // the line enabled, DisableVendrik alone has to keep RS485 quiet, in the sweep and in the
    // three passes.
    c.i32_No_Of_RS485MetersPerLine[0] = 3;
    s.DisableVendrik = 1;
    Recorder r;
    Scheduler scheduler(s, r);
    scheduler.StartupSweep();
    for (int m = 1; m < 4; ++m) {
        scheduler.Pass(static_cast<uint8_t>(m));
    }
    EXPECT_EQ(r.Requests(), std::vector<std::string>{});
}

}  // namespace
}  // namespace gw::vendrik
