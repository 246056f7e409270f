/*
 * Fills a CorvaneMainStructure from four settings files, one reader to a file, driven by
 * ReadConfig. The sources file comes first and decides whether the rest is read at all. Within a
 * reader the counts are fetched and clamped before the loops that use them as bounds, so a loop
 * stays inside its table. The meter and device totals are added to rather than set, so the caller
 * has to hand in a structure whose totals are 0. One value crosses over: the site reader also
 * stores MultiBlockEnable in the sources section.
 */
#include "request_scheduler/vendrik_config.h"

#include <cstdio>
#include <string>

#include "common/config_checks.h"
#include "common/config_reader.h"
#include "common/kits/io_service_config.h"
#include "common/kits/setting_lookup.h"
#include "common/log.h"
#include "records/board_files.h"

namespace gw::vendrik {

namespace {

constexpr const char* kDaemon = "Vendrik";

// The mask makes the result independent of the sign: -1 becomes 65535, and 65536 becomes 0.
uint16_t Low16(int32_t v) {
    return static_cast<uint16_t>(v & 0xFFFF);
}

// The format must hold exactly one %d, since n is the one argument passed. A key longer than 127
// characters would be cut by snprintf, not written past the buffer.
std::string Key(const char* format, int n) {
    char key[128];
    std::snprintf(key, sizeof key, format, n);
    return key;
}

// A null name gives the bare suffix, because building a std::string from a null pointer is
// undefined. Both loops that call this skip nameless sources beforehand.
std::string SourceKey(int index, const char* suffix) {
    const char* name = gw::records::GetDataSourceName(index);
    return std::string(name != nullptr ? name : "") + suffix;
}

// An optional count of a line's meters or devices, added to `total`.
void LineCount(const gw::ConfigReader& f, const std::string& key, int32_t limit, int32_t* out,
               int32_t* total) {
    int32_t v = 0;
    // When the key is not found, neither `out` nor `total` changes. The total grows by the clamped
    // count, not by the raw value, and a second successful call for the same line would count its
    // meters twice.
    if (IntSetting(f, key.c_str(), &v)) {
        *out = gw::ClampCount(key.c_str(), v, limit);
        *total += *out;
    }
}

}  // namespace

// Gives -1 when the file is not loaded or one of the five counts in the table is missing. The
// settings after them are optional: their absence does not change the result.
int ReadSourcesConfig(CorvaneMainStructure* s, const std::string& path) {
    CorvaneSourcesConfigT& c = s->CorvaneSourcesConfig;
    gw::iosvc::ServiceConfigFile file(kDaemon, path,
                                      "nothing else is read: no source is requested");
    const gw::ConfigReader& f = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    // Pairs a mandatory count with its destination and its upper limit. DataBases has the largest
    // int32_t as its limit, so in effect it is not capped.
    struct Required {
        const char* key;
        int32_t* out;
        int32_t limit;
    } required[] = {
        {"NoOfSources", &c.i32_No_Of_Sources, kMaxSources},
        {"NoOfEMeterRS485DataSources", &c.i32_No_Of_RS485Sources, kMaxRS485Lines},
        {"NoOfEMeterRS232DataSources", &c.i32_No_Of_RS232Sources, kMaxRS232Lines},
        {"NoOfSNMPDataSources", &c.i32_No_Of_SNMPSources, kMaxSNMPLines},
        {"NoOfDataBases", &c.DataBases, 0x7FFFFFFF},
    };
    // Runs in table order and stops at the first missing key, with the earlier counts already
    // stored: without NoOfSNMPDataSources, the source, RS485 and RS232 counts are set and the two
    // last ones are not.
    for (const Required& r : required) {
        int32_t v = 0;
        if (!IntSetting(f, r.key, &v)) {
            return -1;
        }
        // The tables have room for so many entries; more would write past them.
        *r.out = gw::ClampCount(r.key, v, r.limit);
    }
    for (int p = 0; p < c.i32_No_Of_Sources; ++p) {
        // A source index without a name (3 and above) has no key of its own
        // and never yields a request.
        if (gw::records::GetDataSourceName(p) != nullptr) {
            IntSetting(f, SourceKey(p, "DataSourceEnable").c_str(),
                       &c.i32_DataSourcesEnableFlags[p]);
        }
    }
    // Keys number the lines from 1 and the arrays from 0: EMeterRS485Line1DataSourceEnable goes to
    // element 0. The other per-line loops shift by one in the same way.
    for (int n = 1; n <= c.i32_No_Of_RS485Sources; ++n) {
        IntSetting(f, Key("EMeterRS485Line%dDataSourceEnable", n).c_str(),
                   &c.i32_DataSourcesRS485EnableFlags[n - 1]);
    }
    for (int n = 1; n <= c.i32_No_Of_RS485Sources; ++n) {
        IntSetting(f, Key("EMeterRS485Line%dDataSourcePerPublishInterval", n).c_str(),
                   &c.i32_DataSourcesRS485PublishInterval[n - 1]);
    }
    for (int n = 1; n <= c.i32_No_Of_RS485Sources; ++n) {
        const std::string key = Key("NoOfUniqueEMetersInLine%d", n);
        int32_t v = 0;
        // Int serves here as a test for the key, and LineCount then reads the same key again to
        // clamp and add it. With both names missing, the line adds nothing to the total and the
        // reading goes on.
        if (f.Int(key, &v)) {
            LineCount(f, key, kMaxMetersPerLine, &c.i32_No_Of_RS485MetersPerLine[n - 1],
                      &s->gi32_TotalNumRS485Meters);
            // Skips the fallback, which would otherwise add the same line to the total a second
            // time.
            continue;
        }
        std::printf("No '%s' setting in %s file\n", key.c_str(), f.Path().c_str());
        // The collector's own name of the count; a file written for the
        // collector alone would otherwise stop the line's periodic requests.
        const std::string fallback = Key("NoOfEMetersInLine%d", n);
        if (f.Int(fallback, &v)) {
            const std::string line = key + " missing: " + fallback + " taken";
            std::printf("%s\n", line.c_str());
            vFileLogger(line.c_str());
            LineCount(f, fallback, kMaxMetersPerLine, &c.i32_No_Of_RS485MetersPerLine[n - 1],
                      &s->gi32_TotalNumRS485Meters);
        }
    }
    // Has to follow the meter counts, which bound the inner loop. Block counts are read for the
    // first two RS485 lines at most. The key carries line and meter, both from 1: NoOfBlocks1_3
    // goes to element [0][2].
    for (int line = 0; line < 2 && line < c.i32_No_Of_RS485Sources; ++line) {
        for (int m = 1; m <= c.i32_No_Of_RS485MetersPerLine[line]; ++m) {
            const std::string key =
                "NoOfBlocks" + std::to_string(line + 1) + "_" + std::to_string(m);
            IntSetting(f, key.c_str(), &c.i32_NoOfBlocks[line][m - 1]);
        }
    }
    for (int n = 1; n <= c.i32_No_Of_RS232Sources; ++n) {
        IntSetting(f, Key("EMeterRS232Line%dDataSourceEnable", n).c_str(),
                   &c.i32_DataSourcesRS232EnableFlags[n - 1]);
    }
    for (int n = 1; n <= c.i32_No_Of_RS232Sources; ++n) {
        IntSetting(f, Key("EMeterRS232Line%dDataSourcePerPublishInterval", n).c_str(),
                   &c.i32_DataSourcesRS232PublishInterval[n - 1]);
    }
    for (int n = 1; n <= c.i32_No_Of_RS232Sources; ++n) {
        LineCount(f, Key("NoOfRS232EMetersInLine%d", n), gw::records::kMaxRS232Devices,
                  &c.i32_No_Of_RS232MetersPerLine[n - 1], &s->gi32_TotalNumRS232Meters);
    }
    for (int n = 1; n <= c.i32_No_Of_SNMPSources; ++n) {
        IntSetting(f, Key("SNMPLine%dDataSourceEnable", n).c_str(),
                   &c.i32_DataSourcesSNMPEnableFlags[n - 1]);
        IntSetting(f, Key("SNMPLine%dDataSourcePerPublishInterval", n).c_str(),
                   &c.i32_DataSourcesSNMPPublishInterval[n - 1]);
    }
    for (int n = 1; n <= c.i32_No_Of_SNMPSources; ++n) {
        // The SNMP flag tables hold kMaxSNMPDevices devices.
        LineCount(f, Key("NoOfSNMPDevicesInLine%d", n), kMaxSNMPDevices,
                  &c.i32_No_Of_SNMPDevicesPerLine[n - 1], &s->Max_No_Of_DevicesSNMP);
    }
    // The lines were clamped one by one, so their sum can still pass the limit: two lines at
    // kMaxSNMPDevices add up to twice that number.
    s->Max_No_Of_DevicesSNMP =
        gw::ClampCount("Max_No_Of_DevicesSNMP", s->Max_No_Of_DevicesSNMP, kMaxSNMPDevices);
    for (int p = 0; p < c.i32_No_Of_Sources; ++p) {
        if (gw::records::GetDataSourceName(p) != nullptr) {
            IntSetting(f, SourceKey(p, "DataSourcePerPublishInterval").c_str(),
                       &c.i32_DataSourcesPublishInterval[p]);
        }
    }
    return 0;
}

// Gives -1 only when the file is not loaded. A missing key leaves its field as it was and does not
// fail the reader.
int ReadGenericConfig(CorvaneMainStructure* s, const std::string& path) {
    CorvaneGenericConfigT& g = s->CorvaneGenericConfig;
    gw::iosvc::ServiceConfigFile file(kDaemon, path,
                                      "the pauses (MainWhileLoopSleepInterval, ...) stay 0");
    const gw::ConfigReader& f = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    // The table holds pointers to members, so a further 16-bit setting needs a table entry and no
    // code here.
    for (const gw::records::GenericSettingKey& k : gw::records::kGenericSettingKeys) {
        int32_t v = 0;
        if (IntSetting(f, k.key, &v)) {
            // Kept as the board keeps it: the low 16 bits (70000 -> 4464).
            g.*k.field = Low16(v);
            // Tests v and not the stored field, which after the mask is within 0..65535 whatever
            // the file says.
            if (v < 0 || v > 0xFFFF) {
                std::printf("Warning: %s = %d is outside 0..65535: %u taken\n", k.key, v,
                            static_cast<unsigned>(g.*k.field));
            }
        }
    }
    return 0;
}

// Both topic counts are required, but they are checked at different moments. Without
// NoOfSubscribeTopics no topic is read; without NoOfHTTPPublishTopics the result is also -1, yet
// the subscribe list and the named topics are already stored and remain.
int ReadTopicsConfig(CorvaneMainStructure* s, const std::string& path) {
    CorvaneMqttTopicsT& t = s->CorvaneMqttTopics;
    gw::iosvc::ServiceConfigFile file(kDaemon, path,
                                      "no topics: nothing is subscribed or requested");
    const gw::ConfigReader& f = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    int32_t v = 0;
    if (!IntSetting(f, "NoOfSubscribeTopics", &v)) {
        return -1;
    }
    // The value is cut to 16 bits before the clamp, so -1 reaches ClampCount as 65535 and not as a
    // negative number.
    t.ui16_NoOfSubscribeTopics =
        static_cast<uint16_t>(gw::ClampCount("NoOfSubscribeTopics", Low16(v), kMaxTopics));
    // The number in the key matters beyond this loop: AlarmRequests recognises messages by slot,
    // so SubscribeTopic3, kept in element 2, has to be the DIO topic.
    for (int n = 1; n <= t.ui16_NoOfSubscribeTopics; ++n) {
        StringSetting(f, Key("SubscribeTopic%d", n).c_str(), &t.i8_SubscribeTopics[n - 1],
                      kMaxSubscribeTopic);
    }
    struct {
        const char* key;
        std::string* out;
    } topics[] = {
        {"AppDataReqPublishTopic", &t.AppDataReqPublishTopic},
        {"AppDataMultiReqPublishTopic", &t.AppDataMultiReqPublishTopic},
        {"AppDataMultiReqAlarmPublishTopic", &t.AppDataMultiReqAlarmPublishTopic},
        {"AppDataMultiReqPublishTopicRS232", &t.AppDataMultiReqPublishTopicRS232},
        {"AppDataMultiReqPublishTopicSNMP", &t.AppDataMultiReqPublishTopicSNMP},
        {"AppDataMultiReqAlarmPublishTopicRS232", &t.AppDataMultiReqAlarmPublishTopicRS232},
        {"AppDataMultiReqAlarmPublishTopicSNMP", &t.AppDataMultiReqAlarmPublishTopicSNMP},
        {"HealthEventPublishTopic", &t.HealthEventPublishTopic},
    };
    // The results are not checked, so a missing topic does not fail the reader.
    for (auto& k : topics) {
        StringSetting(f, k.key, k.out, kMaxPublishTopic);
    }
    if (!IntSetting(f, "NoOfHTTPPublishTopics", &v)) {
        return -1;
    }
    t.ui16_NoOfHTTPPublishTopics =
        static_cast<uint16_t>(gw::ClampCount("NoOfHTTPPublishTopics", Low16(v), kMaxTopics));
    // HTTPSendPublishTopic6 lands in element 5, which AlarmRequests takes as the topic of its
    // requests.
    for (int n = 1; n <= t.ui16_NoOfHTTPPublishTopics; ++n) {
        StringSetting(f, Key("HTTPSendPublishTopic%d", n).c_str(),
                      &t.i8_HTTPSendPublishTopics[n - 1], kMaxPublishTopic);
    }
    return 0;
}

int ReadSiteIDCfg(CorvaneMainStructure* s, const std::string& path) {
    CorvaneSiteConfigT& c = s->CorvaneSiteConfig;
    gw::iosvc::ServiceConfigFile file(kDaemon, path,
                                      "DisableVendrik stays 0: RS485 requests are sent");
    const gw::ConfigReader& f = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    // Without either flag the reader ends here, before the texts and before DisableVendrik, which
    // then keeps the value it had.
    if (!IntSetting(f, "SiteIDEnable", &c.SiteIDEnable) ||
        !IntSetting(f, "DeviceIDEnable", &c.DeviceIDEnable)) {
        return -1;
    }
    constexpr size_t kText = 99;
    StringSetting(f, "SiteID", &c.SiteID, kText);
    StringSetting(f, "DeviceID", &c.DeviceID, kText);
    StringSetting(f, "FailureDataCharacter", &c.FailureDataCharacter, kText);
    StringSetting(f, "OverallRecordstartmark", &c.OverallRecordstartmark, kText);
    StringSetting(f, "OverallRecordendmark", &c.OverallRecordendmark, kText);
    // The first entry spells out the pair type because the list's element type cannot be deduced
    // from a plain braced pair. A missing key is printed and does not change the result.
    for (auto& [key, out] : {std::pair<const char*, int32_t*>{
                                 "MultiBlockEnable", &s->CorvaneSourcesConfig.MultiBlockEnable},
                             {"DisableVendrik", &s->DisableVendrik}}) {
        if (!f.Int(key, out)) {
            std::printf("Fail to read parameter '%s'\n", key);
        }
    }
    return 0;
}

int ReadConfig(CorvaneMainStructure* s) {
    if (ReadSourcesConfig(s, gw::records::kDataSourcesConfigPath) != 0) {
        return 0;
    }
    // The results of these three are dropped: after a failure the scheduler still starts, with
    // what the structure holds by then.
    ReadGenericConfig(s, gw::records::kCorvaneGenericConfigPath);
    ReadTopicsConfig(s, gw::records::kCorvaneMqttConfigPath);
    ReadSiteIDCfg(s, kSystemFixedPacketConfigPath);
    return 0;
}

}  // namespace gw::vendrik
