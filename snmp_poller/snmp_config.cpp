/*
 * Fills one SNMPMainStructure from four settings files and vets the device texts that the poller
 * uses for its SNMP reads. ReadConfig runs the readers in turn and carries on when one returns -1,
 * so a broken file costs only its own settings. Within a reader a missing count ends the reading
 * there, while other missing values leave that one setting unset. A device with an unusable value
 * stays in the list with its reason in refused, so the numbers of the devices after it do not
 * shift.
 */
#include "snmp_poller/snmp_config.h"

#include <cstdio>
#include <utility>

#include "common/config_checks.h"
#include "common/config_reader.h"
#include "common/root_path.h"
#include "snmp_poller/community_file.h"

namespace gw::snmp {

namespace {

// Compares against ASCII ranges, so the locale has no say and bytes above 0x7f fail. An empty
// value passes; callers that need a value test for that first.
bool OnlyChars(const std::string& value, const char* extra) {
    for (char c : value) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && std::string(extra).find(c) == std::string::npos)
            return false;
    }
    return true;
}

// Numbers count from 1, as in the file: Key(2, "IPAddress") gives "SNMP2IPAddress".
std::string Key(int p, const char* what) {
    return "SNMP" + std::to_string(p) + what;
}

constexpr const char* kDaemon = "Dunmere";

// Texts are kept whole: a value cut to a field would poll another object or
// publish a broken record. A missing one is named in the file's line.
bool Text(const ConfigReader& file, const std::string& key, std::string& value) {
    return file.String(key, &value);
}

// Keeps and prints only the first reason for a device. An empty reason does nothing, so the result
// of a check can be passed in directly.
void Refuse(SNMPDevice& device, int p, const std::string& why) {
    if (why.empty() || !device.refused.empty())
        return;
    device.refused = why;
    std::printf("SNMP device %d refused: %s\n", p, why.c_str());
}

}  // namespace

// A command-line program would take a value such as "-v" as an option instead of data. An empty
// value passes here, so a device may go without a MIB file path. Like the two checks below, it
// returns "" for a usable value.
std::string RefusedOptionLike(const std::string& what, const std::string& value) {
    if (!value.empty() && value[0] == '-')
        return what + " '" + value + "' starts with '-'";
    return "";
}

// Host names pass as well as numeric addresses, and colons and brackets allow for ports and IPv6.
// A hyphen is allowed inside, as in "board-1", which is why a leading one needs the separate check
// at the end.
std::string RefusedAddress(const std::string& value) {
    if (value.empty())
        return "no IP address";
    if (!OnlyChars(value, ".:_-[]"))
        return "IP address '" + value + "' holds characters an address never has";
    return RefusedOptionLike("IP address", value);
}

// Dots and colons let through both numeric identifiers and names such as "IF-MIB::ifIndex.1";
// blanks, quotes and slashes are refused.
std::string RefusedObjectName(const std::string& value) {
    if (value.empty())
        return "an empty object name";
    if (!OnlyChars(value, "_.:-"))
        return "object name '" + value + "' holds characters an object name never has";
    return RefusedOptionLike("object name", value);
}

int ReadSNMPDBColumnsConfig(SNMPMainStructure& s, const std::string& path) {
    std::printf("FILE:%s:LINE:%d:FUNCTION:%s:START\n", "LibConfigRead", __LINE__, __func__);
    ConfigReader file;
    if (!LoadOrReport(file, kDaemon, path, "no SNMP device is polled: every request is refused"))
        return -1;
    MissingKeysReport missing(kDaemon, file);
    // Both numbers are required. The first one missing ends the reading before any device is set
    // up.
    for (auto [key, field] :
         {std::pair<const char*, int32_t*>{"MaxNoOfRetries", &s.i32_MaxNoOfRetries},
          {"NoofSNMPDevices", &s.NoofSNMPDevices}}) {
        if (!file.Int(key, field)) {
            missing.Stopped("no SNMP device is polled: every request is refused");
            return -1;
        }
    }
    std::printf("psSNMPMainStructure->SNMPDeviceConfig[0].i32_MaxNoOfRetries = %d\n",
                s.i32_MaxNoOfRetries);
    std::printf("psSNMPMainStructure->SNMPDeviceConfig[0].NoofSNMPDevices = %d\n",
                s.NoofSNMPDevices);
    // Checked before the cast to size_t below, where a negative count would become a huge size.
    // Setting the count to 0 makes PlanRequest refuse every device number.
    if (s.NoofSNMPDevices < 0 || s.NoofSNMPDevices > kMaxDevices) {
        std::printf("NoofSNMPDevices = %d is outside 0..%d: no device is polled\n",
                    s.NoofSNMPDevices, kMaxDevices);
        s.NoofSNMPDevices = 0;
        return -1;
    }
    // The list is exactly as long as NoofSNMPDevices; PlanRequest checks against that count and
    // the poll then indexes this list, so the two must stay equal.
    s.Devices.assign(static_cast<size_t>(s.NoofSNMPDevices), SNMPDevice());
    for (int p = 1; p <= s.NoofSNMPDevices; ++p) {
        SNMPDevice& d = s.Devices[static_cast<size_t>(p - 1)];
        const int i = p - 1;
        if (file.Int(Key(p, "PortNumber"), &d.i8_PortNumber))
            std::printf("psSNMPMainStructure->SNMPDeviceConfig[0].i8_PortNumber[%d] = %d\n", i,
                        d.i8_PortNumber);
        // Stays 0 when the key is missing: the device then has no parameters but is not refused
        // for it.
        int32_t parameters = 0;
        if (file.Int(Key(p, "NoofParameters"), &parameters))
            std::printf("psSNMPMainStructure->SNMPDeviceConfig[0].i8_NoofParameters[%d] = %d\n", i,
                        parameters);
        // An out-of-range count refuses the device and skips the name loop. Since this check runs
        // first, its reason is the one kept.
        if (parameters < 0 || parameters > kMaxParameters) {
            Refuse(d, p,
                   "SNMP" + std::to_string(p) + "NoofParameters = " + std::to_string(parameters) +
                       " is outside 0.." + std::to_string(kMaxParameters));
            parameters = 0;
        }
        if (Text(file, Key(p, "MIBFilePath"), d.i8_MibFile))
            std::printf("psSNMPMainStructure->SNMPDeviceConfig[0].i8_MibFile[%d] = %s\n", i,
                        d.i8_MibFile.c_str());
        if (Text(file, Key(p, "IPAddress"), d.i8_IPAddress))
            std::printf("psSNMPMainStructure->SNMPDeviceConfig[0].i8_IPAddress[%d] = %s\n", i,
                        d.i8_IPAddress.c_str());
        if (Text(file, Key(p, "DeviceName"), d.i8_Model))
            std::printf("psSNMPMainStructure->SNMPDeviceConfig[0].i8_Model[%d] = %s\n", i,
                        d.i8_Model.c_str());
        if (Text(file, Key(p, "DeviceType"), d.i8_SNMPDeviceType))
            std::printf("psSNMPMainStructure->SNMPDeviceConfig[0].i8_SNMPDeviceType[%d] = %s\n", i,
                        d.i8_SNMPDeviceType.c_str());
        for (int j = 1; j <= parameters; ++j) {
            const std::string key = Key(p, "Parameter_") + std::to_string(j);
            std::string name;
            if (!Text(file, key, name))
                name.clear();
            std::printf(
                "psSNMPMainStructure->SNMPDeviceConfig[0].ParametersNames[%d].i8_ParametersNames[%"
                "d] "
                "= %s\n",
                i, j - 1, name.c_str());
            // A missing name was cleared above and is refused here as empty, so one bad name
            // refuses the whole device. It is still appended, which keeps Parameter_3 at index 2.
            Refuse(d, p, RefusedObjectName(name));
            d.ParametersNames.push_back(name);
        }
        Refuse(d, p, RefusedAddress(d.i8_IPAddress));
        Refuse(d, p, RefusedOptionLike("MIB file path", d.i8_MibFile));
    }
    // A second pass over all devices, refused ones included, so the ID lines are printed after the
    // other settings. A missing ID does not refuse the device.
    for (int p = 1; p <= s.NoofSNMPDevices; ++p) {
        SNMPDevice& d = s.Devices[static_cast<size_t>(p - 1)];
        if (file.Int(Key(p, "ID"), &d.SNMPID))
            std::printf("psSNMPMainStructure->SNMPPortConfig.SNMPID[%d] : %d\n", p - 1, d.SNMPID);
    }
    return 0;
}

int ReadTopicsConfig(SNMPMainStructure& s, const std::string& path) {
    std::printf("FILE:%s:LINE:%d:FUNCTION:%s:START\n", "LibConfigRead", __LINE__, __func__);
    ConfigReader file;
    if (!LoadOrReport(
            file, kDaemon, path,
            "no request topic is subscribed and no record topic is set: nothing is polled or "
            "published"))
        return -1;
    MissingKeysReport missing(kDaemon, file);
    SNMPMqttTopics& t = s.Topics;
    // The improper and proper texts are only printed. A value below 1 is kept as read, so a QoS of
    // 0 stays 0; KeepAlive alone is raised later, in ReadConfig.
    struct Checked {
        const char* key;
        int32_t* field;
        const char* improper;
        const char* proper;
    };
    for (const Checked& c :
         {Checked{"KeepAlive", &t.i32_KeepAlive, "Please Enter Proper Keep Alive",
                  "Keep Alive Mqtt Parameter is Proper "},
          Checked{"SubscribeQOS", &t.i32_SubscribeQos, "Please Enter Proper Subscribe Qos ",
                  "Subscribe Qos Mqtt Parameter is Proper "},
          Checked{"PublishQOS", &t.i32_PublishQOS, "Please Enter Proper Publish Qos ",
                  "Publish Qos Mqtt Parameter is Proper "}}) {
        if (!file.Int(c.key, c.field))
            continue;
        std::puts(*c.field < 1 ? c.improper : c.proper);
    }
    int32_t count = 0;
    if (!file.Int("NoOfSubscribeTopics", &count)) {
        missing.Stopped("no request topic is subscribed and no record topic is set");
        return -1;
    }
    // Limited to kMaxTopics before it is narrowed to 16 bits; the loop below relies on that limit
    // when it indexes SubscribeTopics.
    t.NoOfSubscribeTopics =
        static_cast<uint16_t>(ClampCount("NoOfSubscribeTopics", count, kMaxTopics));
    for (int n = 1; n <= t.NoOfSubscribeTopics; ++n) {
        const std::string key = "SubscribeTopic" + std::to_string(n);
        if (TextSetting(file, key, t.SubscribeTopics[n - 1], 99))
            std::printf("%d : value at setting in %s in %s file=%s\n", n, key.c_str(), path.c_str(),
                        t.SubscribeTopics[n - 1].c_str());
    }
    // Read after the subscribe topics, so if this count is missing the request topics already
    // stored remain and are still subscribed.
    if (!file.Int("NoOfPublishTopics", &count)) {
        missing.Stopped("no record topic is set: no record is published");
        return -1;
    }
    t.NoOfPublishTopics = static_cast<uint16_t>(ClampCount("NoOfPublishTopics", count, kMaxTopics));
    for (int n = 1; n <= t.NoOfPublishTopics; ++n) {
        const std::string key = "SendPublishTopic" + std::to_string(n);
        if (TextSetting(file, key, t.PublishTopics[n - 1], 199))
            std::printf("value at setting %s in %s file is = %s\n", key.c_str(), path.c_str(),
                        t.PublishTopics[n - 1].c_str());
    }
    return 0;
}

int ReadGenericConfig(SNMPMainStructure& s, const std::string& path) {
    std::printf("FILE:%s:LINE:%d:FUNCTION:%s:START\n", "LibConfigRead", __LINE__, __func__);
    ConfigReader file;
    if (!LoadOrReport(file, kDaemon, path,
                      "failure records carry no failure text and snmpget gets no community"))
        return -1;
    MissingKeysReport missing(kDaemon, file);
    if (TextSetting(file, "FailureDataCharacter", s.FailureDataCharacter, 7))
        std::printf("value at setting %s in %s file is = %s\n", "FailureDataCharacter",
                    path.c_str(), s.FailureDataCharacter.c_str());
    // The community is a secret of the site: it is never printed.
    if (file.String("ReadCommunity", &s.ReadCommunity)) {
        // The printed reason does not contain the value. A refused community is cleared and from
        // then on counts as empty: CommunityFile writes no file and passes snmpget an empty
        // community on its command line.
        const std::string why = CommunityFile::Refused(s.ReadCommunity);
        if (!why.empty()) {
            std::printf("ReadCommunity refused: %s\n", why.c_str());
            s.ReadCommunity.clear();
        }
    }
    return 0;
}

static void ReportFixedPacketConfig() {
    const char* path = records::kFixedPacketConfigPath;
    // The shared reader has printed what it lacked key by key; the poller's
    // line names the keys it uses from the file, with the file.
    ConfigReader file;
    if (!file.Load(path))
        return;
    MissingKeysReport missing(kDaemon, file);
    // The values read here are thrown away; the lookups are made for the missing-keys report.
    // DeviceID is looked up only when DeviceIDEnable is 1, so a disabled one is not reported as
    // missing.
    std::string text;
    int32_t enable = 0;
    file.String("Registerstartmark", &text);
    file.String("Registerendmark", &text);
    if (file.Int("DeviceIDEnable", &enable) && enable == 1)
        file.String("DeviceID", &text);
}

// Always returns 0. ReadTopicsConfig must run before the keepalive check, which then covers a
// configured 0 or negative value as well as one that was never read.
int ReadConfig(SNMPMainStructure& s) {
    ReadSNMPDBColumnsConfig(s, kParametersFile);
    ReadTopicsConfig(s, kMqttFile);
    // A keepalive of 0 would have the client's network loop wake without
    // pause (its next ping is always due) and hold a core.
    if (s.Topics.i32_KeepAlive < 1) {
        std::printf(
            "Warning: %s: KeepAlive is not set above 0 in %s: the broker connection is kept "
            "alive with %d s\n",
            kDaemon, WhereLooked(kMqttFile).c_str(), kKeepAliveFloorSeconds);
        s.Topics.i32_KeepAlive = kKeepAliveFloorSeconds;
    }
    ReadGenericConfig(s, kGenericFile);
    if (records::ReadFixedPacketConfig(&s.FixedPacket, records::kFixedPacketConfigPath) != 0) {
        ReportUnreadableFile(kDaemon, records::kFixedPacketConfigPath,
                             "records carry no register marks and no DeviceID");
    } else {
        ReportFixedPacketConfig();
    }
    return 0;
}

}  // namespace gw::snmp
