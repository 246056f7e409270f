// The HTTP forwarder's configuration: one record, QuenbyConfig, filled once at
// start from the forwarder's own files in /root/QuenbyAppComponent/etc/Config/
// (QuenbyGeneric.cfg, QuenbyServerClientConfig.cfg, QuenbyMosquittoClient.cfg)
// and from the files of other daemons it shares (record-token positions,
// source and input counts, format switches, JSON keys, register maps).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "forwarding/json_config.h"
#include "forwarding/register_maps.h"
#include "forwarding/shared_config.h"

namespace gw::http {

// The HTTP forwarder is the forwarding kit plus its HTTP transfer: the kit's
// documents, readers and layouts are its own names.
using namespace gw::fwd;

constexpr size_t kMaxTopics = 20;
constexpr size_t kTopicLengthMax = 199;

struct MosquittoClientSettings {
    uint16_t NoOfSubscribeTopics = 0;
    uint16_t NoOfHTTPPublishTopics = 0;
    // SubscribeTopic<n> at n - 1; empty when not configured.
    std::array<std::string, kMaxTopics> SubscribeTopic;
    // HTTPSendPublishTopic<n> at n - 1: the acknowledgement topics.
    std::array<std::string, kMaxTopics> HTTPSendPublishTopic;
    int16_t QOS = 0;        // read and printed only
    int16_t KeepAlive = 0;  // read and printed only
};

struct ServerClientSettings {
    // ServerDNSLookupTime: limit of the whole transfer, in seconds.
    int32_t i32_DNSLookupTime = 0;
    // ServerMaximumTransferTimeout: limit of the connection phase, in seconds.
    int32_t i32_MaximumTransferTimeout = 0;
    bool has_HTTPServerURL = false;
    std::string pc8_HTTPServerURL;
    int32_t httpauthenable = 0;  // 1 basic, 2 bearer token, else none
    int32_t serverresponsevalidationenable = 0;
    std::string username;     // at most 99 characters
    std::string password;     // at most 99 characters; never printed or logged
    std::string BearerToken;  // at most 2999 characters; never printed or logged
    std::string ContentType;  // at most 99 characters
    int32_t httpmethod = 0;   // 0 POST, else "GET" with the document as body
    int32_t EnableSecondaryServer = 0;
    std::string SecondaryServerURL;
};

struct GenericSettings {
    std::string LogFileDir;   // at most 199 characters, ends with '/'
    std::string LogFileName;  // at most 99 characters
    bool has_defaultTime = false;
    std::string ps_defaultTime;
};

struct QuenbyConfig {
    MosquittoClientSettings MosquittoClientcfg;
    ServerClientSettings ServerClientCfg;
    GenericSettings Genericcfg;
    ::gw::http::JsonConfig JsonConfig;
    ::gw::http::RS485PortConfig RS485PortConfig;
};

// The board paths of the forwarder's files.
extern const char* const kQuenbyGenericCfg;
extern const char* const kQuenbyServerClientCfg;
extern const char* const kQuenbyMosquittoClientCfg;

int ReadGenericCfg(QuenbyConfig& config, const std::string& path);
int ReadCommonServerClientCfg(QuenbyConfig& config, const std::string& path);
int ReadServerClientCfg(QuenbyConfig& config, const std::string& path);
// -1 also when NoOfSubscribeTopics or NoOfHTTPPublishTopics is missing.
int ReadMosquittoClientCfg(QuenbyConfig& config, const std::string& path);

// The gateway's device id as ReadSiteIDCfg read it ("" until then).
extern std::string Device_Id;

// Reads the text DeviceID of `path` (FixedPacketConfig.cfg) into Device_Id and
// prints "Device_Id = %s\n"; a missing key is reported and leaves Device_Id as
// it was. `unused` is ignored. 0, or -1 when the file cannot be read.
int ReadSiteIDCfg(int unused, const std::string& path);

// Reads every file in the fixed order (board paths through RootPath()); a
// missing file or key leaves its members empty, and each of the forwarder's
// own files that cannot be read is named with where it was looked for.
// Returns how many of the three own files (QuenbyGeneric.cfg,
// QuenbyServerClientConfig.cfg, QuenbyMosquittoClient.cfg) were read.
int ReadConfig(QuenbyConfig& config, RecordTokenIndexes& indexes);

// The log file path: LogFileDir followed directly by LogFileName.
std::string LogFilePathOf(const QuenbyConfig& config);

// A server URL as the forwarder prints it: credentials in it
// ("http://user:secret@host/...") shown as "***" ("http://***@host/..."),
// the rest as configured.
std::string UrlForDisplay(const std::string& url);

}  // namespace gw::http
