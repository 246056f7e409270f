// The MQTT forwarder's own configuration (module LibConfigRead): the generic
// settings (log file), the two broker connections and their topic tables, read
// from /root/OstrelAppComponent/etc/Config/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::mqtt {

// One broker connection. A value missing from its file stays 0, false or empty.
struct BrokerConfig {
    int32_t keepalive = 0;
    std::string host;
    int32_t port = 0;
    // Topic tables, index from 0; an entry whose key was missing is empty and
    // is never subscribed or published on.
    std::vector<std::string> sub_topic;
    std::vector<std::string> pub_topic;
    bool debug = false;
    int32_t max_inflight = 0;
    int32_t enable_username_password = 0;
    int32_t enable_tls_ca_certificate = 0;
    std::string username;
    std::string password;  // never printed or logged
    bool clean_session = false;
    int32_t topic_count = 0;
    int32_t pub_topic_count = 0;
    bool eol = false;
    int32_t sub_qos = 0;
    int32_t pub_qos = 0;
    std::string rootCAPath;
    std::string ClientCertificatePath;
    std::string PrivateKeyPath;
    // enable_plain_text_connection (external file only): 1 lets the external
    // connection run without TLS for lab use; the user name and password are
    // then not sent. Anything else: TLS is required.
    int32_t enable_plain_text_connection = 0;
};

// The entry `index` of a topic table, or nullptr when the table has no such
// entry or its key was missing.
const std::string* TopicAt(const std::vector<std::string>& table, size_t index);

struct GenericConfig {
    std::string LogFileDir;
    std::string LogFileName;
    int32_t i32_Local_Broker_Init_Sleep = 0;
    int32_t i32_MainLoopSleepIntervalInMilliSec = 0;
    // AInputBurstMode of the analog input service: 1 sends analog records as
    // the burst document.
    uint32_t ui32_BurstAIEnable = 0;
};

// Board paths of the five files.
extern const char* const kOstrelGenericCfg;
extern const char* const kInternalBrokerCfg;
extern const char* const kExternalBrokerCfg;
extern const char* const kInternalTopicsCfg;
extern const char* const kExternalTopicsCfg;

// Each reader returns 0 when the file was read (also with keys missing) and
// -1 when it cannot be read or parsed ("%s:%d - %s\n" on standard error).
// Paths are board paths (RootPath applies).
int ReadGenericcfg(GenericConfig& cfg, const std::string& path);
int ReadInternalBrokerCfg(BrokerConfig& cfg, const std::string& path);
int ReadexternalBrokerCfg(BrokerConfig& cfg, const std::string& path);
int ReadexternalBrokerTLSCfg(BrokerConfig& cfg, const std::string& path);
int ReadInternalBrokerTopicCfg(BrokerConfig& cfg, const std::string& path);
int ReadexternalBrokerTopicCfg(BrokerConfig& cfg, const std::string& path);
// Reads only the key host of `path` into cfg.host (a missing key is reported
// and leaves it as it was).
int ReadexternalBrokerHostCfg(BrokerConfig& cfg, const std::string& path);

}  // namespace gw::mqtt
