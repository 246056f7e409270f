#include "mqtt_forwarder/broker_config.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/config_reader.h"
#include "common/root_path.h"
#include "common/trace.h"
#include "forwarding/missing_settings.h"

namespace gw::mqtt {

const char* const kOstrelGenericCfg = "/root/OstrelAppComponent/etc/Config/OstrelGeneric.cfg";
const char* const kInternalBrokerCfg =
    "/root/OstrelAppComponent/etc/Config/internalBrokerConfig.cfg";
const char* const kExternalBrokerCfg =
    "/root/OstrelAppComponent/etc/Config/externalBrokerConfig.cfg";
const char* const kInternalTopicsCfg = "/root/OstrelAppComponent/etc/Config/internalTopics.cfg";
const char* const kExternalTopicsCfg = "/root/OstrelAppComponent/etc/Config/externalTopics.cfg";

namespace {

constexpr const char* kModule = "LibConfigRead";
// Far more topics than any role table needs; a larger count is a typing error.
constexpr int32_t kMaxTopics = 100;

// The keys the reader at work found missing, named with the file once the
// reader is done, so that an operator sees which file lacks what.
gw::fwd::MissingSettings g_missing("OstrelApp", "0 or empty");

void Missing(const char* label) {
    g_missing.Add(label);
}

// Ends a reader: its missing keys in one line, with where the file was read.
void ReportMissingKeys(const std::string& path) {
    g_missing.Report(path);
}

void IntKey(const ConfigReader& f, const char* key, int32_t* out, const char* print_prefix,
            const char* missing_label) {
    if (f.Int(key, out))
        std::printf("%s %s : %d\n", print_prefix, key, *out);
    else
        Missing(missing_label);
}

void BoolKey(const ConfigReader& f, const char* key, bool* out, const char* print_prefix) {
    if (f.Bool(key, out))
        std::printf("%s %s : %d\n", print_prefix, key, *out ? 1 : 0);
    else
        Missing(key);
}

void StringKey(const ConfigReader& f, const char* key, std::string* out, const char* record,
               const char* missing_label, bool secret = false) {
    if (f.String(key, out)) {
        if (!secret)
            std::printf("%s->%s = %s\n", record, key, out->c_str());
    } else {
        Missing(missing_label);
    }
}

// Topic tables: entries 0 .. count - 1 of the family; a missing key leaves an
// empty entry, which no subscription or publish ever uses.
void ReadTopics(const ConfigReader& f, const char* family, int32_t count,
                std::vector<std::string>* table, const char* missing_label) {
    if (count > kMaxTopics) {
        std::printf("%s: %d topics configured, only the first %d are used\n", family, count,
                    kMaxTopics);
        count = kMaxTopics;
    }
    table->assign(count > 0 ? static_cast<size_t>(count) : 0, std::string());
    for (int32_t n = 0; n < count; ++n) {
        char key[256];
        std::snprintf(key, sizeof key, "%s%d", family, n);
        std::printf("Temp_topic : %s\n", key);
        if (!f.String(key, &(*table)[static_cast<size_t>(n)]))
            Missing(missing_label ? missing_label : key);
    }
}

// Starts a reader's list of missing keys and loads `path` into `f`; false
// when it cannot be read.
bool BeginFile(ConfigReader& f, const std::string& path) {
    g_missing.Clear();
    return f.Load(path);
}

// A topic count: "<label> : <n>" when present, else missing.
void CountKey(const ConfigReader& f, const char* key, int32_t* out, const char* label) {
    if (f.Int(key, out))
        std::printf("%s : %d\n", label, *out);
    else
        Missing(key);
}

// One reader's frame: its trace lines, `path` loaded (-1 when it cannot be
// read) and, once `read` is done with it, its missing keys in one line.
int ReadFile(const std::string& path, const std::function<void(const ConfigReader&)>& read) {
    TRACE_START(kModule);
    ConfigReader f;
    if (!BeginFile(f, path))
        return -1;
    read(f);
    ReportMissingKeys(path);
    TRACE_END(kModule);
    return 0;
}

}  // namespace

const std::string* TopicAt(const std::vector<std::string>& table, size_t index) {
    if (index >= table.size() || table[index].empty())
        return nullptr;
    return &table[index];
}

int ReadGenericcfg(GenericConfig& cfg, const std::string& path) {
    return ReadFile(path, [&](const ConfigReader& f) {
        // The log location may be missing silently: the log path is then empty.
        f.String("LogFileDir", &cfg.LogFileDir);
        f.String("LogFile", &cfg.LogFileName);
        if (f.Int("Local_Broker_Sleep_For_Initialization", &cfg.i32_Local_Broker_Init_Sleep))
            std::printf("Genericcfg.i32_Local_Broker_Init_Sleep : %d\n",
                        cfg.i32_Local_Broker_Init_Sleep);
        else
            Missing("Local_Broker_Sleep_For_Initialization");
        if (f.Int("MainLoopSleepIntervalInMilliSec", &cfg.i32_MainLoopSleepIntervalInMilliSec))
            std::printf("Genericcfg.i32_MainLoopSleepIntervalInMilliSec : %d\n",
                        cfg.i32_MainLoopSleepIntervalInMilliSec);
        else
            Missing("MainLoopSleepIntervalInMilliSec");
    });
}

namespace {

// The session keys both brokers' files hold, read in the same order;
// `side` begins their printed lines, `record` names the host's.
void ReadSessionKeys(const ConfigReader& f, BrokerConfig& cfg, const char* side,
                     const char* record) {
    IntKey(f, "keepalive", &cfg.keepalive, side, "keepalive");
    BoolKey(f, "clean_session", &cfg.clean_session, side);
    BoolKey(f, "eol", &cfg.eol, side);
    BoolKey(f, "debug", &cfg.debug, side);
    IntKey(f, "sub_qos", &cfg.sub_qos, side, "sub_qos");
    IntKey(f, "pub_qos", &cfg.pub_qos, side, "pub_qos");
    const std::string host_label = std::string(record) + "->host";
    StringKey(f, "host", &cfg.host, record, host_label.c_str());
}

}  // namespace

int ReadInternalBrokerCfg(BrokerConfig& cfg, const std::string& path) {
    return ReadFile(path, [&](const ConfigReader& f) {
        IntKey(f, "port", &cfg.port, "Internal", "port");
        IntKey(f, "max_inflight", &cfg.max_inflight, "Internal", "max_inflight");
        // The local broker takes no login; the values are read and not used.
        StringKey(f, "username", &cfg.username, "mosq1_local_cfg", "mosq1_local_cfg->username");
        StringKey(f, "password", &cfg.password, "mosq1_local_cfg", "mosq1_local_cfg->password",
                  true);
        ReadSessionKeys(f, cfg, "Internal", "mosq1_local_cfg");
    });
}

int ReadexternalBrokerCfg(BrokerConfig& cfg, const std::string& path) {
    return ReadFile(path, [&](const ConfigReader& f) {
        IntKey(f, "max_inflight", &cfg.max_inflight, "External", "max_inflight");
        IntKey(f, "enable_username_password", &cfg.enable_username_password, "External",
               "enable_username_password");
        if (cfg.enable_username_password == 1) {
            StringKey(f, "username", &cfg.username, "mosq2_external_cfg",
                      "mosq2_external_cfg->username");
            StringKey(f, "password", &cfg.password, "mosq2_external_cfg",
                      "mosq2_external_cfg->password", true);
        } else {
            std::printf("Username and password is not enabled\n");
        }
        IntKey(f, "enable_tls_ca_certificate", &cfg.enable_tls_ca_certificate, "External",
               "enable_tls_ca_certificate");
        // Optional: only a lab set-up carries it, so its absence is not reported.
        if (f.Int("enable_plain_text_connection", &cfg.enable_plain_text_connection))
            std::printf("External enable_plain_text_connection : %d\n",
                        cfg.enable_plain_text_connection);
        ReadSessionKeys(f, cfg, "External", "mosq2_external_cfg");
        IntKey(f, "port", &cfg.port, "External", "port");
    });
}

int ReadexternalBrokerTLSCfg(BrokerConfig& cfg, const std::string& path) {
    return ReadFile(path, [&](const ConfigReader& f) {
        StringKey(f, "rootCAPath", &cfg.rootCAPath, "mosq2_external_cfg", "rootCAPath");
        StringKey(f, "ClientCertPath", &cfg.ClientCertificatePath, "mosq2_external_cfg",
                  "ClientCertPath");
        StringKey(f, "PrivateKeyPath", &cfg.PrivateKeyPath, "mosq2_external_cfg", "PrivateKeyPath");
    });
}

int ReadInternalBrokerTopicCfg(BrokerConfig& cfg, const std::string& path) {
    return ReadFile(path, [&](const ConfigReader& f) {
        CountKey(f, "NoOfSubscribeTopics", &cfg.topic_count, "Subscriber Topic count");
        CountKey(f, "NoOfPublishTopics", &cfg.pub_topic_count, "Publish Topic count");
        ReadTopics(f, "internalBrokerSubTopic_", cfg.topic_count, &cfg.sub_topic,
                   "mosq1_local_cfg->sub_topic");
        ReadTopics(f, "internalBrokerPubTopic_", cfg.pub_topic_count, &cfg.pub_topic,
                   "mosq1_local_cfg->pub_topic");
    });
}

int ReadexternalBrokerTopicCfg(BrokerConfig& cfg, const std::string& path) {
    return ReadFile(path, [&](const ConfigReader& f) {
        CountKey(f, "NoOfSubscribeTopics", &cfg.topic_count, "mosq2_external_cfg->topic_count");
        CountKey(f, "NoOfPublishTopics", &cfg.pub_topic_count,
                 "mosq2_external_cfg->pub_topic_count");
        ReadTopics(f, "externalBrokerSubTopic_", cfg.topic_count, &cfg.sub_topic, nullptr);
        ReadTopics(f, "externalBrokerPubTopic_", cfg.pub_topic_count, &cfg.pub_topic,
                   "mosq2_external_cfg->pub_topic");
    });
}

int ReadexternalBrokerHostCfg(BrokerConfig& cfg, const std::string& path) {
    return ReadFile(path, [&](const ConfigReader& f) {
        StringKey(f, "host", &cfg.host, "mosq2_external_cfg", "mosq2_external_cfg->host");
    });
}

}  // namespace gw::mqtt
