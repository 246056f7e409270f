/*
 * Fills one CommandConfig from the settings files, printing each value it finds and a line for
 * each key it does not. Three readers each load a libconfig file into a local ConfigReader and
 * copy its keys through ReadText and ReadInt; a file that will not load ends its reader with -1
 * before a field is touched. The database reader also takes name and value lines from a second
 * file, whose order becomes the order of the log's columns. ReadConfig runs the three and drops
 * their results, so a bad file costs only its own settings.
 */
#include "command_processor/ravelle_config.h"

#include <strings.h>

#include <cstdio>
#include <memory>

#include "common/config_checks.h"
#include "common/config_reader.h"
#include "common/name_value_parser.h"

namespace gw::command {

namespace {

// Both the size of the two slot arrays and the limit given to the parser: the two uses must stay
// equal, or the parser could write past the arrays.
constexpr int kMaxColumnLines = 512;
constexpr size_t kMaxColumnText = 99;

void Missing(const std::string& key) {
    std::printf("No '%s' setting in configuration file\n", key.c_str());
}

void ReadText(const ConfigReader& reader, const std::string& key, size_t max_chars,
              std::string* field) {
    if (reader.String(key, field, max_chars)) {
        std::printf("%s = %s\n", key.c_str(), field->c_str());
    } else {
        Missing(key);
    }
}

// The number is read as a signed 32-bit value and then cast to the field's own type; the line
// printed shows it as read, before the cast.
template <typename T>
void ReadInt(const ConfigReader& reader, const std::string& key, T* field) {
    int32_t value = 0;
    if (reader.Int(key, &value)) {
        *field = static_cast<T>(value);
        std::printf("%s = %d\n", key.c_str(), value);
    } else {
        Missing(key);
    }
}

}  // namespace

int ReadGenericConfig(CommandConfig& config, const char* path) {
    ConfigReader reader;
    if (!reader.Load(path)) {
        ReportUnreadableFile("Ravelle", path,
                             "no log file is kept and the relay engine pauses the shortest time "
                             "between its passes");
        return -1;
    }
    ReadInt(reader, "SendIntervalInSec", &config.ui16_SendInterval);
    ReadInt(reader, "MainLoopSleepInMilliSec", &config.ui32_MainLoopSleepInMilliSec);
    GenericConfig& g = config.Generic;
    // The directory and the name must both be read before they are joined below. Their limits of
    // 49 characters add up to the 98 at which the joined path is cut.
    ReadText(reader, "LogFileDir", 49, &g.i8_LogFileDir);
    ReadText(reader, "LogFileName", 49, &g.i8_LogFileName);
    // No separator is added: LogFileDir ends with "/".
    g.i8_LogFilePath = (g.i8_LogFileDir + g.i8_LogFileName).substr(0, 98);
    ReadText(reader, "TestandRebootScript", 199, &g.i8_TestandRebootScript);
    ReportMissingKeys("Ravelle", reader);
    return 0;
}

int ReadTopicsConfig(CommandConfig& config, const char* path) {
    ConfigReader reader;
    if (!reader.Load(path)) {
        ReportUnreadableFile("Ravelle", path,
                             "no command topic is subscribed and no request or answer is sent");
        return -1;
    }
    MqttTopics& t = config.Topics;
    ReadInt(reader, "NoOfSubscribeTopics", &t.ui16_NumofSubscribeTopics);
    // With a setting of 25, both this count and the stored field become 20, so the field keeps
    // matching the size of the topic vector.
    int count = t.ui16_NumofSubscribeTopics;
    if (count > kMaxSubscribeTopics) {
        std::printf("NoOfSubscribeTopics %d is above %d: only the first %d are used\n", count,
                    kMaxSubscribeTopics, kMaxSubscribeTopics);
        count = kMaxSubscribeTopics;
        t.ui16_NumofSubscribeTopics = kMaxSubscribeTopics;
    }
    // The vector gets its full size before the loop, so each topic has a fixed place:
    // SubscribeTopic1 goes to index 0, and a missing key leaves an empty entry instead of moving
    // the later ones up.
    t.i8_SubscribeTopics.assign(static_cast<size_t>(count), std::string());
    for (int k = 1; k <= count; ++k) {
        ReadText(reader, "SubscribeTopic" + std::to_string(k), kMaxTopicChars,
                 &t.i8_SubscribeTopics[static_cast<size_t>(k - 1)]);
    }
    // Each row gives the start of a key and the field it fills; the loop adds the common ending,
    // so "Internal" is read from InternalPublishTopic.
    const std::pair<const char*, std::string*> publish[] = {
        {"ExternalDIOControl", &t.i8_ExternalDIOControlPublishTopic},
        {"InternalDIOControl", &t.i8_InternalDIOControlPublishTopic},
        {"ExternalAIOControl", &t.i8_ExternalAIOControlPublishTopic},
        {"ExternalRS485Request", &t.i8_ExternalRS485RequestPublishTopic},
        {"InternalRS485Request", &t.i8_InternalRS485RequestPublishTopic},
        {"ExternalDIORequest", &t.i8_ExternalDIORequestPublishTopic},
        {"InternalDIORequest", &t.i8_InternalDIORequestPublishTopic},
        {"ExternalAIORequest", &t.i8_ExternalAIORequestPublishTopic},
        {"InternalAIORequest", &t.i8_InternalAIORequestPublishTopic},
        {"ExternalALLRequest", &t.i8_ExternalALLRequestPublishTopic},
        {"Internal", &t.i8_InternalPublishTopic},
        {"External", &t.i8_ExternalPublishTopic},
        {"HealthEvent", &t.i8_HealthEventPublishTopic},
    };
    for (const auto& [name, field] : publish) {
        ReadText(reader, std::string(name) + "PublishTopic", kMaxTopicChars, field);
    }
    ReportMissingKeys("Ravelle", reader,
                      "those topics stay empty: nothing is subscribed or published on them");
    return 0;
}

// The two files do not weigh the same. Without the control file the function returns before the
// columns file is opened, so names and columns stay unset too; without the columns file it only
// reports that, still reads the control keys and returns 0.
int ReadDataBaseConfigs(CommandConfig& config, const char* columns_path, const char* ctrl_path) {
    ConfigReader reader;
    if (!reader.Load(ctrl_path)) {
        ReportUnreadableFile("Ravelle", ctrl_path, "no command is written to the command log");
        return -1;
    }
    DBConfig& db = config.DataBase;
    using Slots = char[kNameValueSlotSize];
    std::unique_ptr<Slots[]> names(new Slots[kMaxColumnLines]);
    std::unique_ptr<Slots[]> values(new Slots[kMaxColumnLines]);
    const int pairs =
        ParseContentFromConfig(names.get(), values.get(), columns_path, kMaxColumnLines);
    std::printf("number of name value pair = %d\n", pairs);
    // A negative count also makes the loop below run zero times, so no return is needed here.
    if (pairs < 0) {
        ReportUnreadableFile("Ravelle", columns_path,
                             "the command log has no database, table or columns: no command is "
                             "written to it");
    }
    for (int i = 0; i < pairs; ++i) {
        const std::string name = std::string(names[i]).substr(0, kMaxColumnText);
        const std::string value = std::string(values[i]).substr(0, kMaxColumnText);
        // DatabaseName must match in exact case, while TableName matches in any case. Every other
        // name becomes a column, and its value is not used here.
        if (name == "DatabaseName") {
            db.i8_DatabaseName = value;
        } else if (strcasecmp(name.c_str(), "TableName") == 0) {
            db.i8_TableName = value;
        } else {
            // Columns are appended, never cleared first, so the configuration must come in with an
            // empty list: a second read into the same object would double them.
            db.i8_ColumnNames.push_back(name);
        }
    }
    ReadText(reader, "RecordNumber", kMaxTopicChars, &db.i8_DELQueryCol);
    ReadInt(reader, "MaxRowsCount", &db.ui16_MAXRecords);
    ReadInt(reader, "DatabaseAccessWaitInterval", &db.ui32_DBWaitInterval);
    ReadInt(reader, "MaxDatabaseAccessRetry", &db.ui16_MAXDBRetry);
    ReportMissingKeys("Ravelle", reader);
    return 0;
}

// The three readers fill separate fields, so their order decides only the order of the printed
// lines.
int ReadConfig(CommandConfig& config) {
    ReadGenericConfig(config, kGenericConfigFile);
    ReadTopicsConfig(config, kTopicsConfigFile);
    ReadDataBaseConfigs(config, kDatabaseColumnsFile, kDatabaseCtrlFile);
    return 0;
}

}  // namespace gw::command
