// The command processor's settings, read once at start-up from four files
// under /root/RavelleAppComponent/etc/Config/: RavelleGeneric.cfg,
// RavelleTopics.cfg and RavelleDatabaseCtrl.cfg (libconfig) and
// RavelleDatabaseColumns.cfg (name = value lines, also read by the
// table-creation script). A file or key that cannot be read leaves its
// fields zero or empty and the daemon goes on with what it got.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::command {

constexpr const char* kGenericConfigFile =
    "/root/RavelleAppComponent/etc/Config/RavelleGeneric.cfg";
constexpr const char* kTopicsConfigFile = "/root/RavelleAppComponent/etc/Config/RavelleTopics.cfg";
constexpr const char* kDatabaseCtrlFile =
    "/root/RavelleAppComponent/etc/Config/RavelleDatabaseCtrl.cfg";
constexpr const char* kDatabaseColumnsFile =
    "/root/RavelleAppComponent/etc/Config/RavelleDatabaseColumns.cfg";

constexpr int kMaxSubscribeTopics = 20;
constexpr size_t kMaxTopicChars = 511;

struct MqttTopics {
    uint16_t ui16_NumofSubscribeTopics = 0;
    std::vector<std::string> i8_SubscribeTopics;  // at most kMaxSubscribeTopics
    std::string i8_ExternalDIOControlPublishTopic;
    std::string i8_InternalDIOControlPublishTopic;
    std::string i8_ExternalAIOControlPublishTopic;
    // No key fills it: SETAO from an internal command has no topic.
    std::string i8_InternalAIOControlPublishTopic;
    std::string i8_ExternalDIORequestPublishTopic;
    std::string i8_InternalDIORequestPublishTopic;
    std::string i8_ExternalAIORequestPublishTopic;
    std::string i8_InternalAIORequestPublishTopic;
    std::string i8_ExternalALLRequestPublishTopic;
    std::string i8_InternalRS485RequestPublishTopic;
    std::string i8_ExternalRS485RequestPublishTopic;
    std::string i8_InternalPublishTopic;  // replies to IREQ commands
    std::string i8_ExternalPublishTopic;  // replies to EREQ commands
    std::string i8_HealthEventPublishTopic;
};

struct DBConfig {
    std::string i8_DatabaseName;  // board path
    std::string i8_TableName;
    std::string i8_DELQueryCol;  // the record-number column
    std::vector<std::string> i8_ColumnNames;
    uint16_t ui16_MAXRecords = 0;
    uint32_t ui32_DBWaitInterval = 0;  // seconds
    uint16_t ui16_MAXDBRetry = 0;
};

struct GenericConfig {
    std::string i8_LogFileDir;
    std::string i8_LogFileName;
    std::string i8_LogFilePath;          // LogFileDir followed by LogFileName
    std::string i8_TestandRebootScript;  // read and printed only
};

struct CommandConfig {
    MqttTopics Topics;
    uint16_t ui16_SendInterval = 0;
    uint32_t ui32_MainLoopSleepInMilliSec = 0;
    DBConfig DataBase;
    GenericConfig Generic;
};

// The three parts, in the order generic, topics, database; always 0.
int ReadConfig(CommandConfig& config);
// 0, or -1 when the libconfig file cannot be read.
int ReadGenericConfig(CommandConfig& config, const char* path);
int ReadTopicsConfig(CommandConfig& config, const char* path);
int ReadDataBaseConfigs(CommandConfig& config, const char* columns_path, const char* ctrl_path);

}  // namespace gw::command
