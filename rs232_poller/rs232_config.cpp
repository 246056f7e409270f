/*
 * Fills the poller's settings from four configuration files and prints the device settings as they
 * are taken. ReadRS232Configs is the way in: it reads the device, MQTT, fixed packet and data
 * source files in that order and stops at the first failure, leaving whatever was filled before
 * it. Within the device file the device count has to be read and range-checked before the numbered
 * keys, because it bounds the loops that index Devices. A key that is absent does not fail a read
 * here: its field keeps the value it had, and a report object tied to the file covers the missing
 * names.
 */
#include "rs232_poller/rs232_config.h"

#include <cstdio>
#include <functional>

#include "common/config_checks.h"
#include "common/config_reader.h"

namespace gw::rs232 {

namespace {

constexpr const char* kDaemon = "Lorrick";
// The poller does not start without any of its four files.
constexpr const char* kNotStarting = "the poller does not start";

// Key("MeterID", 3) gives "MeterID_3": the file counts devices from 1, while Devices is indexed
// from 0.
std::string Key(const char* family, int n) {
    return std::string(family) + "_" + std::to_string(n);
}

// One integer key family over every device: the value read, the device it
// goes to and its printed check.
void ReadFamily(const ConfigReader& file, RS232PortConfig& port, const char* family,
                const std::function<void(RS232Device&, int32_t, int)>& store) {
    // Device n of the file goes to Devices[n - 1]. The loop trusts the count, so the caller must
    // have checked it against kMaxDevices; a count of 0 reads nothing.
    for (int n = 1; n <= port.i32_NumberOfMeters; ++n) {
        const std::string key = Key(family, n);
        int32_t value = 0;
        // When the key gives no integer, `store` is not called: the device keeps its earlier value
        // and neither the check nor the echo is printed.
        if (!file.Int(key, &value))
            continue;
        store(port.Devices[n - 1], value, n);
    }
}

// The text counterpart of ReadFamily. The member pointer picks which string of the device is
// filled, so one loop serves both SerialPort and Model.
void ReadTextFamily(const ConfigReader& file, RS232PortConfig& port, const char* family,
                    size_t max_chars, const char* field, std::string RS232Device::*member) {
    for (int n = 1; n <= port.i32_NumberOfMeters; ++n) {
        const std::string key = Key(family, n);
        std::string& value = port.Devices[n - 1].*member;
        if (!TextSetting(file, key, value, max_chars))
            continue;
        // The index printed here is n - 1, the array position, whereas the integer families print
        // the file's own number n.
        std::printf("psSendParams->RS232PortConfig.%s[%d] = %s\n", field, n - 1, value.c_str());
    }
}

// `label` is used as the printf format itself, so it must hold exactly one %d for the int32_t
// passed with it.
void ReadTopInt(const ConfigReader& file, const char* key, int32_t& field, const char* label) {
    if (file.Int(key, &field))
        std::printf(label, field);
}

// The shared readers of the MQTT file and of FixedPacketConfig.cfg print each
// key they lack on its own; the poller's line names, with the file, the keys
// it uses from them.
void ReportMqttTopicsKeys(const MqttTopics& topics, const std::string& path) {
    // The file is loaded a second time just to look the keys up; the values land in scratch
    // variables and `topics` is not changed.
    ConfigReader file;
    if (!file.Load(path))
        return;
    // Declared after `file`, so it is destroyed before it. It also has to exist before the lookups
    // below, which are made for its sake.
    MissingKeysReport missing(kDaemon, file);
    int32_t number = 0;
    std::string text;
    for (const char* key :
         {"KeepAlive", "SubscribeQOS", "PublishQOS", "NumOfSubscribedTopics", "NumOfPublishTopics"})
        file.Int(key, &number);
    // The topic counts must already be in `topics`: with 3 subscribed topics the keys
    // PellmarSubTopic1 to PellmarSubTopic3 are looked up.
    for (int n = 1; n <= topics.i32_NumOfSubscribedTopics; ++n)
        file.String("PellmarSubTopic" + std::to_string(n), &text);
    for (int n = 1; n <= topics.i32_NumOfPublishTopics; ++n)
        file.String("PellmarPubTopic" + std::to_string(n), &text);
    file.Int("MainLoopWaitIntervalInMilliSeconds", &number);
}

void ReportFixedPacketKeys(const std::string& path) {
    ConfigReader file;
    if (!file.Load(path))
        return;
    MissingKeysReport missing(kDaemon, file);
    int32_t enable = 0;
    std::string text;
    for (const char* key : {"Registerstartmark", "Registerendmark", "FailureDataCharacter"})
        file.String(key, &text);
    // SiteID is asked for when SiteIDEnable reads as 1, the one value for which the record carries
    // it. A file with the site id switched off is thus not searched for a key it does not need.
    if (file.Int("SiteIDEnable", &enable) && enable == 1)
        file.String("SiteID", &text);
}

}  // namespace

int ReadEnergyMeterConfigs(RS232PortConfig& port, const std::string& path) {
    ConfigReader file;
    if (!LoadOrReport(file, kDaemon, path, kNotStarting))
        return -1;
    MissingKeysReport missing(kDaemon, file);
    ReadTopInt(file, "NoOfDevices", port.i32_NumberOfMeters,
               "psSendParams->RS232PortConfig.i32_NumberOfMeters = %d\n");
    ReadTopInt(file, "MaxNoOfRetries", port.i32_MaxNoOfRetries,
               "psSendParams->RS232PortConfig.i32_MaxNoOfRetries = %d\n");
    ReadTopInt(file, "SleepRetries", port.i32_SleepRetries,
               "psSendParams->RS232PortConfig.i32_SleepRetries = %d\n");
    // This check must stay ahead of the families below: a count of 101 would make them write
    // Devices[100], one past the last entry. A negative count is refused too, while 0 passes and
    // leaves no device to read.
    if (port.i32_NumberOfMeters < 0 || port.i32_NumberOfMeters > kMaxDevices) {
        std::printf("NoOfDevices = %d is outside 0..%d\n", port.i32_NumberOfMeters, kMaxDevices);
        return -1;
    }

    ReadTextFamily(file, port, "SerialPort", 99, "i8_SerialPort", &RS232Device::i8_SerialPort);
    ReadTextFamily(file, port, "Model", 29, "i8_Model", &RS232Device::i8_Model);
    // The value is stored before it is judged, so a type other than 0 or 1 changes the printed
    // line but does not stop the start.
    ReadFamily(file, port, "EnergyMeterType", [](RS232Device& d, int32_t v, int n) {
        d.EnergyMeterType = v;
        std::puts(v == 0 || v == 1 ? "MeterType is proper" : "Please Enter proper MeterType");
        std::printf("EnergyMeterType_%d=%d\n", n, v);
    });
    ReadFamily(file, port, "MeterID", [](RS232Device& d, int32_t v, int n) {
        d.MeterID = v;
        std::printf("MeterID_%d=%d\n", n, v);
    });
    ReadFamily(file, port, "InterfaceID", [](RS232Device& d, int32_t v, int n) {
        d.InterfaceID = v;
        std::printf("InterfaceID_%d=%d\n", n, v);
    });
    ReadFamily(file, port, "SlaveID", [](RS232Device& d, int32_t v, int n) {
        d.SlaveID = static_cast<uint8_t>(v);
        std::puts("Slave ID is Proper");
        std::printf("SlaveID_%d=%d\n", n, d.SlaveID);
    });
    ReadFamily(file, port, "Baudrate", [](RS232Device& d, int32_t v, int n) {
        d.Baudrate = v;
        std::puts("Baudrate is Proper");
        std::printf("Baudrate_%d=%d\n", n, v);
    });
    ReadFamily(file, port, "Parity", [](RS232Device& d, int32_t v, int n) {
        d.Parity = static_cast<uint8_t>(v);
        std::puts("Parity is Proper");
        std::printf("Parity_%d=%d\n", n, d.Parity);
    });
    ReadFamily(file, port, "Databits", [](RS232Device& d, int32_t v, int n) {
        d.Databits = static_cast<uint8_t>(v);
        std::puts("Databits is Proper");
        std::printf("Databits_%d=%d\n", n, d.Databits);
    });
    ReadFamily(file, port, "Stopbits", [](RS232Device& d, int32_t v, int n) {
        d.Stopbits = static_cast<uint8_t>(v);
        std::puts("Stopbits is Proper");
        std::printf("Stopbits_%d=%d\n", n, d.Stopbits);
    });
    ReadFamily(file, port, "StartRegister", [](RS232Device& d, int32_t v, int n) {
        d.StartRegister = static_cast<uint16_t>(v);
        std::puts("StartRegister is Proper");
        std::printf("StartRegister_%d=%d\n", n, d.StartRegister);
    });
    // Captured by reference below, so one bad count among the devices is remembered while the loop
    // goes on. Each count out of range gets its own line before the configuration is refused.
    bool counts_fit = true;
    ReadFamily(file, port, "NumberOfRegisters", [&counts_fit](RS232Device& d, int32_t v, int n) {
        if (v < 1 || v > kMaxRegisters) {
            // A read request carries 1 to 125 registers: any other count
            // could never be answered (and would not fit the answer).
            std::printf("NumberOfRegisters_%d = %d is outside 1..%d\n", n, v, kMaxRegisters);
            counts_fit = false;
            // Leaves the lambda, not ReadFamily: the next device is still read, and this one keeps
            // its earlier count.
            return;
        }
        d.i32_NumberOfRegisters = static_cast<uint16_t>(v);
        std::puts("NumberOfRegisters is Proper");
        std::printf("NumberOfRegisters_%d=%d\n", n, v);
    });
    // As with the meter type, a code other than 3 or 4 is printed as improper but kept, and is not
    // a reason to refuse the file.
    ReadFamily(file, port, "FunctionalCode", [](RS232Device& d, int32_t v, int n) {
        d.i32_FunctionalCode = static_cast<uint8_t>(v);
        std::puts(v == 3 || v == 4 ? "Functional Code is proper"
                                   : "Please Enter proper Functional Code");
        std::printf("FunctionalCode_%d=%d\n", n, d.i32_FunctionalCode);
    });
    ReadFamily(file, port, "FlowControl", [](RS232Device& d, int32_t v, int n) {
        d.FlowControl = static_cast<uint8_t>(v);
        std::printf("FlowControl_%d=%d\n", n, d.FlowControl);
    });
    ReadFamily(file, port, "Delay", [](RS232Device& d, int32_t v, int n) {
        d.Delay = static_cast<uint16_t>(v);
        std::printf("Delay_%d=%d\n", n, d.Delay);
    });
    // The verdict waits until the end so that the remaining families are read and printed even
    // when a register count was refused.
    return counts_fit ? 0 : -1;
}

int ReadSourceConfig(SourceConfig& source, const std::string& path) {
    std::printf("In ReadSourceConfig pc8_FileName : %s\n", path.c_str());
    ConfigReader file;
    if (!LoadOrReport(file, kDaemon, path, kNotStarting))
        return -1;
    MissingKeysReport missing(kDaemon, file);
    // Pairs each key with the field it fills. The result of Int is ignored, so a missing key
    // leaves the field as it was and the function still returns 0; an unreadable file is its one
    // failure.
    for (auto [key, field] :
         {std::pair<const char*, int32_t*>{"EMeterRS232Line1DataSourceEnable",
                                           &source.EMeterRS232Line1DataSourceEnable},
          {"EMeterRS232Line1DataSourcePerPublishInterval",
           &source.EMeterRS232Line1DataSourcePerPublishInterval}})
        file.Int(key, field);
    return 0;
}

int ReadRS232Configs(LorrickParams& params) {
    if (ReadEnergyMeterConfigs(params.Port, kDeviceConfigFile) != 0) {
        std::puts("Failure in reading ReadEnergyMeterConfigs");
        return -1;
    }
    if (ReadMqttTopicsConfig(params.Topics, kMqttConfigFile) != 0) {
        std::puts("Failure in reading ReadEnergyMeterMqttConfigs");
        // The shared MQTT reader does not know this daemon's name, so the unreadable file is
        // reported here; the device and source readers do it themselves through LoadOrReport.
        ReportUnreadableFile(kDaemon, kMqttConfigFile, kNotStarting);
        return -1;
    }
    // Runs after ReadMqttTopicsConfig because the topic counts it has just filled decide which
    // topic keys are looked up.
    ReportMqttTopicsKeys(params.Topics, kMqttConfigFile);
    // The main loop only waits, but a wait of 0 would hold a core.
    params.Topics.i32_MainLoopWaitIntervalInMilliSec =
        LoopPause(kDaemon, "MainLoopWaitIntervalInMilliSeconds", kMqttConfigFile,
                  params.Topics.i32_MainLoopWaitIntervalInMilliSec, kLoopPauseFloorMs, "ms");
    if (records::ReadFixedPacketConfig(&params.FixedPacket, records::kFixedPacketConfigPath) != 0) {
        std::puts("Failure in reading FixedPacketConfig");
        ReportUnreadableFile(kDaemon, records::kFixedPacketConfigPath, kNotStarting);
        return -1;
    }
    ReportFixedPacketKeys(records::kFixedPacketConfigPath);
    if (ReadSourceConfig(params.Source, kSourceConfigFile) != 0) {
        std::puts("Failure in reading ReadSourceConfig");
        return -1;
    }
    return 0;
}

}  // namespace gw::rs232
