/*
 * Loads a service's settings file and copies its keys into a config struct, telling the console
 * what it found and what is missing. ReadGenericConfig opens the file through a ServiceConfigFile,
 * whose constructor reports an unreadable file and whose destructor reports the keys that the
 * lookups in between did not find. The unreadable report goes through a process-wide set of paths,
 * so several readers of one file cause a single report.
 */
#include "common/kits/io_service_config.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "common/config_checks.h"
#include "common/config_reader.h"
#include "common/root_path.h"
#include "common/trace.h"

namespace gw::iosvc {

namespace {

constexpr const char* kModule = "LibConfigRead";

void Missing(const char* key) {
    std::printf("No '%s' setting in configuration file\n", key);
}

}  // namespace

void ReportUnreadableServiceFile(const char* daemon, const std::string& path,
                                 const std::string& consequence) {
    // Several readers open the same file: the site needs its name once.
    static std::mutex mutex;
    // Holds the path as the caller wrote it, so two spellings of one file count as two. The daemon
    // and consequence of the first caller are the ones reported.
    static std::set<std::string> named;
    {
        // The lock covers only the set; the inner block ends before the report, so no other thread
        // waits on its output.
        std::lock_guard<std::mutex> lock(mutex);
        if (!named.insert(path).second) {
            return;
        }
    }
    gw::ReportUnreadableFile(daemon, path, consequence);
}

ServiceConfigFile::ServiceConfigFile(const char* daemon, const std::string& path,
                                     const std::string& consequence)
    : daemon_(daemon) {
    // Load runs with or without a daemon name; a null name only silences the reports.
    if (!reader_.Load(path) && daemon_ != nullptr) {
        ReportUnreadableServiceFile(daemon_, path, consequence);
    }
}

// The reader is still alive in this body and has seen the lookups by now, so the report has to
// wait until here.
ServiceConfigFile::~ServiceConfigFile() {
    if (daemon_ != nullptr) {
        gw::ReportMissingKeys(daemon_, reader_);
    }
}

int ReadGenericConfig(IoGenericConfig* config, const std::string& path, const char* daemon,
                      int32_t other_hold_taken_as) {
    TRACE_START(kModule);
    if (config == nullptr) {
        TRACE_END(kModule);
        return -1;
    }
    // Every return below ends this object and so triggers its missing-key report.
    ServiceConfigFile file(daemon, path, kGenericConsequence);
    const gw::ConfigReader& reader = file.Get();
    if (!file.Loaded()) {
        TRACE_END(kModule);
        return -1;
    }
    // Shared by the integer lookups and read only after one succeeds, so a missing key never picks
    // up the previous key's number.
    int32_t value = 0;
    if (reader.Int("InputReadProcessInterval", &value)) {
        // A negative interval becomes 0; cast directly, -5 would turn into 4294967291.
        config->ui32_InputReadProcessInterval = static_cast<uint32_t>(value < 0 ? 0 : value);
        std::printf("ui32_InputReadProcessInterval = %u\n", config->ui32_InputReadProcessInterval);
    } else {
        Missing("InputReadProcessInterval");
    }
    if (reader.Int("HoldPrevState", &value)) {
        std::printf("i32_HoldPrevState = %d\n", value);
        // A value other than 0 and 1 is taken as the daemon says (the digital
        // service: plain mode, 0; the temperature service: its quoted values, 1).
        if (value != 0 && value != 1) {
            std::printf("%s: HoldPrevState = %d in %s is neither 0 nor 1; taken as %d\n",
                        daemon != nullptr ? daemon : kModule, value, ::RootPath(path).c_str(),
                        other_hold_taken_as);
            // The line above printed the value as read; with HoldPrevState = 2 and
            // other_hold_taken_as = 1, the field gets 1.
            value = other_hold_taken_as;
        }
        config->i32_HoldPrevState = value;
    } else {
        Missing("HoldPrevState");
    }
    if (reader.Int("ClearPrevStatesBasedOnHTTPRequest", &value)) {
        config->i32_ClearPrevStatesBasedOnHTTPRequest = value;
        std::printf("i32_ClearPrevStatesBasedOnHTTPRequest = %d\n", value);
    } else {
        Missing("ClearPrevStatesBasedOnHTTPRequest");
    }
    if (reader.Int("ClearPrevStatesBasedOnFTPRequest", &value)) {
        config->i32_ClearPrevStatesBasedOnFTPRequest = value;
        std::printf("i32_ClearPrevStatesBasedOnFTPRequest = %d\n", value);
    } else {
        Missing("ClearPrevStatesBasedOnFTPRequest");
    }
    if (reader.String("LogFileDir", &config->i8_LogFileDir, kLogNameChars)) {
        std::printf("i8_LogFileDir = %s\n", config->i8_LogFileDir.c_str());
    } else {
        Missing("LogFileDir");
    }
    if (reader.String("LogFileName", &config->i8_LogFileName, kLogNameChars)) {
        std::printf("i8_LogFileName = %s\n", config->i8_LogFileName.c_str());
    } else {
        Missing("LogFileName");
    }
    TRACE_END(kModule);
    return 0;
}

// No separator is added: "/logs" and "io.txt" give "/logsio.txt", so LogFileDir needs its own
// trailing slash.
std::string LogFilePath(const IoGenericConfig& config) {
    return config.i8_LogFileDir + config.i8_LogFileName;
}

}  // namespace gw::iosvc
