/*
 * Fills a QuenbyConfig from settings files, one reader per group of keys, with ReadConfig running
 * them in sequence at start-up. Each reader in this namespace loads its file through BeginFile,
 * copies the values it finds into the configuration, and gathers absent keys in a list that is
 * reported once at the end. That list and the flag for a readable file are shared by the readers,
 * so they must run one after another, and the flag must be consulted before the next reader
 * starts. A missing key leaves its member unchanged, so defaults come from the freshly constructed
 * configuration.
 */
#include "http_forwarder/quenby_config.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/config_reader.h"
#include "common/root_path.h"
#include "common/trace.h"
#include "forwarding/missing_settings.h"
#include "records/board_files.h"

namespace gw::http {

// These are paths as the board sees them. ReadConfig passes them through RootPath before opening,
// but hands them unconverted to WhereLooked when it reports an unreadable file.
const char* const kQuenbyGenericCfg = "/root/QuenbyAppComponent/etc/Config/QuenbyGeneric.cfg";
const char* const kQuenbyServerClientCfg =
    "/root/QuenbyAppComponent/etc/Config/QuenbyServerClientConfig.cfg";
const char* const kQuenbyMosquittoClientCfg =
    "/root/QuenbyAppComponent/etc/Config/QuenbyMosquittoClient.cfg";

namespace {

const char* const kModule = "LibConfigRead";

// The keys the reader at work found missing.
gw::fwd::MissingSettings g_missing("QuenbyApp", "empty or 0");

// Only collects the key; nothing is reported until the reader calls ReportMissingKeys, so a reader
// that returns early after loading has to make that call itself.
void Missing(const char* key) {
    g_missing.Add(key);
}

// Whether the reader at work could read its file at all.
bool g_file_loaded = false;

// Starts a reader's list of missing keys and loads `path` into `file`;
// false when it cannot be read.
bool BeginFile(ConfigReader& file, const std::string& path) {
    // Cleared before loading, so keys left from the previous file are not reported against this
    // one.
    g_missing.Clear();
    // The result outlives the reader: ReadConfig looks at it after the reader has returned, which
    // is why it is kept here as well as returned.
    g_file_loaded = file.Load(path);
    return g_file_loaded;
}

// The file's missing keys in one line, with where the file was read.
void ReportMissingKeys(const std::string& path) {
    g_missing.Report(path);
}

// Reads a string setting into a member of at most `max` characters.
void ReadText(const ConfigReader& file, const char* key, std::string* member, size_t max,
              const char* print_format) {
    // Read into a local first, so the member keeps its earlier value when the key is missing.
    std::string text;
    if (!file.String(key, &text, max)) {
        Missing(key);
        return;
    }
    *member = text;
    // A null format keeps the value off the console. It is used for the token and the password,
    // and for the secondary URL, which the caller prints in masked form instead.
    if (print_format != nullptr) {
        printf(print_format, member->c_str());
    }
}

// Works like ReadText but always prints the value, so it is not suited to a number that must stay
// private.
void ReadNumber(const ConfigReader& file, const char* key, int32_t* member,
                const char* print_format) {
    int32_t value = 0;
    if (!file.Int(key, &value)) {
        Missing(key);
        return;
    }
    *member = value;
    printf(print_format, value);
}

// Reads <prefix>1 .. <prefix><count> into `topics` (at most 20).
void ReadTopics(const ConfigReader& file, const std::string& prefix, uint16_t count,
                std::array<std::string, kMaxTopics>& topics, const std::string& path) {
    // The cap is applied to this function's own copy of the count and protects the fixed-size
    // array. With 25 topics configured, keys 1 to 20 are read, while the count in the caller's
    // settings remains 25.
    if (count > kMaxTopics) {
        printf("%u %s topics configured; only the first %zu are used\n", count, prefix.c_str(),
               kMaxTopics);
        count = kMaxTopics;
    }
    // Keys are numbered from 1 and slots from 0, so SubscribeTopic1 goes to topics[0]. A missing
    // number leaves its own slot untouched and does not move later topics forward: without
    // SubscribeTopic2, SubscribeTopic3 still lands in topics[2].
    for (uint16_t n = 1; n <= count; ++n) {
        const std::string key = prefix + std::to_string(n);
        std::string text;
        if (file.String(key, &text, kTopicLengthMax)) {
            topics[n - 1] = text;
            printf("%d : value at setting in %s in %s file=%s\n", n - 1, key.c_str(), path.c_str(),
                   topics[n - 1].c_str());
        } else {
            printf("No '%s' setting in %s file\n", key.c_str(), path.c_str());
        }
    }
}

}  // namespace

// Returns -1 only when the file cannot be read. Missing keys are reported but still give 0, so a
// result of 0 does not mean that every setting is present.
int ReadGenericCfg(QuenbyConfig& config, const std::string& path) {
    TRACE_START(kModule);
    ConfigReader file;
    if (!BeginFile(file, path)) {
        return -1;
    }
    GenericSettings& generic = config.Genericcfg;
    // LogFilePathOf joins this directory and the file name without adding a separator, so the
    // value needs its trailing slash in the file.
    ReadText(file, "LogFileDir", &generic.LogFileDir, 199,
             "psQuenbyConfig->Genericcfg.LogFileDir = %s\n");
    ReadText(file, "LogFile", &generic.LogFileName, 99,
             "psQuenbyConfig->Genericcfg.LogFileName = %s\n");
    std::string text;
    // One trailing slash is dropped, so "/a/b/" is stored as "/a/b". The has_defaultTime flag
    // records that the key was found, which the text alone could not show if it were just "/" and
    // became empty.
    if (file.String("DefaultTimeInFailCase", &text)) {
        if (!text.empty() && text.back() == '/') {
            text.pop_back();
        }
        generic.ps_defaultTime = text;
        generic.has_defaultTime = true;
        printf("psQuenbyConfig->Genericcfg.ps_defaultTime = %s\n", text.c_str());
    } else {
        Missing("DefaultTimeInFailCase");
    }
    ReportMissingKeys(path);
    TRACE_END(kModule);
    return 0;
}

// Reads the server's address, authentication, content type and method, and the secondary server.
// The time limits come from the same file in ReadConfig, but through ReadServerClientCfg.
int ReadCommonServerClientCfg(QuenbyConfig& config, const std::string& path) {
    TRACE_START(kModule);
    ConfigReader file;
    if (!BeginFile(file, path)) {
        return -1;
    }
    ServerClientSettings& server = config.ServerClientCfg;
    std::string text;
    // The stored URL is complete, including any user information; only the printed copy is masked.
    if (file.String("HTTPServerURL", &text)) {
        server.pc8_HTTPServerURL = text;
        server.has_HTTPServerURL = true;
        printf("psQuenbyConfig->ServerClientCfg.pc8_HTTPServerURL = %s\n",
               UrlForDisplay(text).c_str());
    } else {
        Missing("HTTPServerURL");
    }
    ReadNumber(file, "httpauthenable", &server.httpauthenable,
               "psQuenbyConfig->ServerClientCfg.httpauthenable = %d\n");
    ReadNumber(file, "serverresponsevalidationenable", &server.serverresponsevalidationenable,
               "psQuenbyConfig->ServerClientCfg.serverresponsevalidationenable = %d\n");
    ReadText(file, "username", &server.username, 99,
             "psQuenbyConfig->ServerClientCfg.username = %s\n");
    // Secrets are read, never shown.
    ReadText(file, "BearerToken", &server.BearerToken, 2999, nullptr);
    if (!server.BearerToken.empty()) {
        printf("psQuenbyConfig->ServerClientCfg.BearerToken is set\n");
    }
    ReadText(file, "ContentType", &server.ContentType, 99,
             "psQuenbyConfig->ServerClientCfg.ContentType = %s\n");
    ReadText(file, "password", &server.password, 99, nullptr);
    if (!server.password.empty()) {
        printf("psQuenbyConfig->ServerClientCfg.password is set\n");
    }
    ReadNumber(file, "HTTPMethod", &server.httpmethod,
               "psQuenbyConfig->ServerClientCfg.httpmethod = %d\n");
    ReadNumber(file, "EnableSecondaryServer", &server.EnableSecondaryServer,
               "psQuenbyConfig->ServerClientCfg.EnableSecondaryServer = %d\n");
    ReadText(file, "SecondaryServerURL", &server.SecondaryServerURL, 4096, nullptr);
    if (!server.SecondaryServerURL.empty()) {
        printf("psQuenbyConfig->ServerClientCfg.SecondaryServerURL = %s\n",
               UrlForDisplay(server.SecondaryServerURL).c_str());
    }
    ReportMissingKeys(path);
    TRACE_END(kModule);
    return 0;
}

// ReadConfig gives this the path already read by ReadCommonServerClientCfg. The file is loaded a
// second time, with a missing-key list of its own that covers just the two time limits.
int ReadServerClientCfg(QuenbyConfig& config, const std::string& path) {
    TRACE_START(kModule);
    ConfigReader file;
    if (!BeginFile(file, path)) {
        return -1;
    }
    ReadNumber(file, "ServerDNSLookupTime", &config.ServerClientCfg.i32_DNSLookupTime,
               "psQuenbyConfig->ServerClientCfg.i32_DNSLookupTime = %d\n");
    ReadNumber(file, "ServerMaximumTransferTimeout",
               &config.ServerClientCfg.i32_MaximumTransferTimeout,
               "psQuenbyConfig->ServerClientCfg.i32_MaximumTransferTimeout = %d\n");
    ReportMissingKeys(path);
    TRACE_END(kModule);
    return 0;
}

// QOS and KeepAlive may be missing without stopping the read, but each topic count is required:
// without it there is no telling how many numbered keys to look for, so the reader returns -1 at
// that point.
int ReadMosquittoClientCfg(QuenbyConfig& config, const std::string& path) {
    TRACE_START(kModule);
    ConfigReader file;
    if (!BeginFile(file, path)) {
        return -1;
    }
    MosquittoClientSettings& mqtt = config.MosquittoClientcfg;
    // Shared by all four numeric keys; it is used only after a successful read has just set it.
    int32_t value = 0;
    if (file.Int("QOS", &value)) {
        mqtt.QOS = static_cast<int16_t>(value);
        printf("psQuenbyConfig->MosquittoClientcfg.QOS = %d\n", mqtt.QOS);
    } else {
        Missing("QOS");
    }
    if (file.Int("KeepAlive", &value)) {
        mqtt.KeepAlive = static_cast<int16_t>(value);
        printf("psQuenbyConfig->MosquittoClientcfg.KeepAlive = %d\n", mqtt.KeepAlive);
    } else {
        Missing("KeepAlive");
    }
    // Returning here also skips the acknowledgement topics further down. The file itself did load,
    // so ReadConfig still counts it as read despite the -1.
    if (!file.Int("NoOfSubscribeTopics", &value)) {
        printf("No '%s' setting in %s file\n", "NoOfSubscribeTopics", path.c_str());
        g_missing.AddQuietly("NoOfSubscribeTopics (so no topic at all)");
        ReportMissingKeys(path);
        return -1;
    }
    mqtt.NoOfSubscribeTopics = static_cast<uint16_t>(value);
    printf("NoOfSubscribeTopics = %s, and Value = %d\n", "NoOfSubscribeTopics",
           mqtt.NoOfSubscribeTopics);
    ReadTopics(file, "SubscribeTopic", mqtt.NoOfSubscribeTopics, mqtt.SubscribeTopic, path);
    // The subscribe topics are already stored by now and stay in the configuration when this count
    // is missing.
    if (!file.Int("NoOfHTTPPublishTopics", &value)) {
        printf("No '%s' setting in %s file\n", "NoOfHTTPPublishTopics", path.c_str());
        g_missing.AddQuietly("NoOfHTTPPublishTopics (so no acknowledgement topic)");
        ReportMissingKeys(path);
        return -1;
    }
    mqtt.NoOfHTTPPublishTopics = static_cast<uint16_t>(value);
    printf("NumOfHTTPPublishTopics = %s, and Value = %d\n", "NoOfHTTPPublishTopics",
           mqtt.NoOfHTTPPublishTopics);
    ReadTopics(file, "HTTPSendPublishTopic", mqtt.NoOfHTTPPublishTopics, mqtt.HTTPSendPublishTopic,
               path);
    ReportMissingKeys(path);
    TRACE_END(kModule);
    return 0;
}

// Kept outside QuenbyConfig, so resetting the configuration does not clear it. It is empty until
// ReadSiteIDCfg finds a DeviceID.
std::string Device_Id;

int ReadSiteIDCfg(int /*unused*/, const std::string& path) {
    TRACE_START(kModule);
    ConfigReader file;
    if (!BeginFile(file, path)) {
        return -1;
    }
    std::string text;
    if (file.String("DeviceID", &text)) {
        Device_Id = text;
        printf("Device_Id = %s\n", Device_Id.c_str());
    } else {
        Missing("DeviceID");
    }
    ReportMissingKeys(path);
    TRACE_END(kModule);
    return 0;
}

// Returns how many of the forwarder's three own files could be read, from 0 to 3. QuenbyMain
// refuses to start on 0, while 1 or 2 lets it run with the consequences printed here. Files
// belonging to other components do not change the count.
int ReadConfig(QuenbyConfig& config, RecordTokenIndexes& indexes) {
    TRACE_START(kModule);
    const std::string json_dir = "/root/JSONParametersAppComponent/etc/Config/";
    auto json = [&](const char* name) { return RootPath(json_dir + name); };
    // The forwarder's own files: each one that cannot be read is named with
    // where it was looked for and what the forwarder lacks without it.
    int own_files_read = 0;
    // Must directly follow the reader it judges, because the next BeginFile overwrites the flag.
    // If the generic and broker files load but the server file does not, one line is printed and
    // the count ends at 2.
    auto own = [&](const char* board_path, const char* consequence) {
        if (g_file_loaded) {
            ++own_files_read;
            return;
        }
        const std::string line =
            std::string("QuenbyApp: cannot read ") + WhereLooked(board_path) + "; " + consequence;
        // Goes to the console and the error stream because QuenbyMain opens the log only after
        // this function has returned: the log's path comes from the configuration being read.
        printf("%s\n", line.c_str());
        fprintf(stderr, "%s\n", line.c_str());
    };
    ReadGenericCfg(config, RootPath(kQuenbyGenericCfg));
    own(kQuenbyGenericCfg, "no log file (LogFileDir, LogFile)");
    ReadCommonServerClientCfg(config, RootPath(kQuenbyServerClientCfg));
    own(kQuenbyServerClientCfg, "no server URL, authentication or content type");
    // No check follows this second pass over the server file, otherwise the same file would count
    // twice.
    ReadServerClientCfg(config, RootPath(kQuenbyServerClientCfg));
    ReadMosquittoClientCfg(config, RootPath(kQuenbyMosquittoClientCfg));
    own(kQuenbyMosquittoClientCfg, "no subscribe or acknowledgement topic: no record is received");
    ReadDBCtrlConfig(
        indexes, RootPath("/root/CorvaneAppComponent/etc/Config/RS485PerDatabaseCtrlConfig.cfg"));
    ReadDBCtrlConfigRS232(
        indexes, RootPath("/root/CorvaneAppComponent/etc/Config/RS232PerDatabaseCtrlConfig.cfg"));
    ReadDataSourcesConfig(config.JsonConfig, RootPath(records::kDataSourcesConfigPath));
    ReadFixedPacketConfig(config.JsonConfig, RootPath(records::kFixedPacketConfigPath));
    ReadAInputConfig(config.JsonConfig,
                     RootPath("/root/TamselAppComponent/etc/Config/TamselAppWebConfig.cfg"));
    ReadDInputParametersConfig(
        config.JsonConfig,
        RootPath("/root/KestwinAppComponent/etc/Config/KestwinAppConfigParameters.cfg"));
    ReadDInputConfig(config.JsonConfig,
                     RootPath("/root/KestwinAppComponent/etc/Config/KestwinAppConfig.cfg"));
    ReadRTDInputConfig(
        config.JsonConfig,
        RootPath("/root/OvestaAppComponent/etc/Config/OvestaAppConfigParameters.cfg"));
    ReadSNMPInputConfig(config.JsonConfig,
                        RootPath("/root/DunmereComponent/etc/Config/SNMPParametersConfig.cfg"));
    ReadEnergyMeterConfigs(config.RS485PortConfig, RootPath(records::kRS485DeviceConfigPath));
    ReadEnergyMeterConfigs2(config.RS485PortConfig, RootPath(records::kRS485DeviceConfig2Path));
    ReadJsonParameters(config.JsonConfig, json("JsonKeyParametersCustom.cfg"),
                       json("JsonKeyParametersAIO.cfg"), json("JsonKeyParametersDIO.cfg"),
                       json("JsonKeyParametersRTD.cfg"), json("JsonKeyParametersRS485.cfg"),
                       json("JsonKeyParametersRS232.cfg"), json("JsonKeyParametersSNMP.cfg"));
    ReadJsonParametersIndex(
        config.JsonConfig, json("JsonKeyParametersCustomIndex.cfg"),
        json("JsonKeyParametersRS485Index.cfg"), json("JsonKeyParametersDIOIndex.cfg"),
        json("JsonKeyParametersAIOIndex.cfg"), json("JsonKeyParametersRS232Index.cfg"),
        json("JsonKeyParametersRTDIndex.cfg"), json("JsonKeyParametersSNMPIndex.cfg"));

    // Sources whose JSON layout was not read send documents without members.
    static const Source kByPosition[] = {Source::kAIO,   Source::kDIO,   Source::kTemperature,
                                         Source::kRS485, Source::kRS232, Source::kSNMP};
    // A source is covered only when its position is below NoOfSources. With NoOfSources 4,
    // positions 4, 5 and 6 are named: RS485, RS232 and SNMP. A value of 7 or more gives no
    // warning, and 0 warns for all six.
    for (uint32_t position = 1; position <= 6; ++position) {
        if (position >= config.JsonConfig.ui32_NoOfSources) {
            printf("Warning: NoOfSources %u leaves the %s JSON key and index files unread\n",
                   config.JsonConfig.ui32_NoOfSources, SourceName(kByPosition[position - 1]));
        }
    }
    const ServerClientSettings& server = config.ServerClientCfg;
    // Values 1 and 2 are the ones treated as authentication being on. RunForwarder makes the same
    // test again to put the warning in the log, which is not open yet here.
    const bool authenticated = server.httpauthenable == 1 || server.httpauthenable == 2;
    if (authenticated && server.pc8_HTTPServerURL.compare(0, 7, "http://") == 0) {
        printf(
            "Warning: authentication is configured for the plain http:// URL %s; the "
            "credentials travel unencrypted\n",
            UrlForDisplay(server.pc8_HTTPServerURL).c_str());
    }
    TRACE_END(kModule);
    return own_files_read;
}

std::string UrlForDisplay(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t host = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = std::min(url.find_first_of("/?#", host), url.size());
    // Searching backwards finds the last "@" before the path, so a password that itself contains
    // "@" is hidden whole. The test for 0 keeps end - 1 from wrapping around on an empty URL.
    const size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < host || at >= end) {
        return url;
    }
    return url.substr(0, host) + "***" + url.substr(at);
}

// Plain concatenation: "/var/log/" and "q.log" give "/var/log/q.log". With both settings missing
// the result is an empty path.
std::string LogFilePathOf(const QuenbyConfig& config) {
    return config.Genericcfg.LogFileDir + config.Genericcfg.LogFileName;
}

}  // namespace gw::http
