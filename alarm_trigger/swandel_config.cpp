/*
 * Fills one SwandelParams from the device file, the MQTT file and the general file, printing
 * values as they are taken and returning 0 or -1. The device file has to come first: its
 * NoOfDevices, once checked against the table size, bounds the per-device loops there and again in
 * the general file. A single reader fails on a file that cannot be loaded or on a count its tables
 * cannot hold; other doubtful values do not stop it. ReadSwandelAllConfigs then makes the check
 * that spans files, which the poll code relies on when it indexes the tables with the watched
 * device.
 */
#include "alarm_trigger/swandel_config.h"

#include <cstdio>

#include "common/config_checks.h"
#include "common/config_reader.h"

namespace gw::alarm {

namespace {

// Names the daemon in the load failure line, "Swandel: cannot read ", which the tests look for.
constexpr const char* kDaemon = "Swandel";
// The trigger does not start without any of its three files.
constexpr const char* kNotStarting = "the trigger does not start";

// Keys count from 1 while table entries count from 0: "SlaveID" with n = 2 gives "SlaveID_2",
// whose value goes to entry 1.
std::string Key(const char* family, int n) {
    return std::string(family) + "_" + std::to_string(n);
}

// An integer key family over every device, printed by `print`.
template <typename Print>
void ReadFamily(const ConfigReader& file, int count, const char* family, int32_t* table,
                Print print) {
    // The caller must have held `count` to 0..kMaxDevices, since nothing here checks it against
    // the table; a count of 0 reads nothing.
    for (int n = 1; n <= count; ++n) {
        const std::string key = Key(family, n);
        // A device that lacks the key is passed over without a line of its own, and the loop goes
        // on with the next device. In fresh parameters its entry reads 0.
        if (!file.Int(key, &table[n - 1]))
            continue;
        // The value is already in the table when `print` sees it, so a printer can report a value
        // but not reject it.
        print(n, table[n - 1]);
    }
}

// A value that should be 1 or more: a smaller one is reported and kept.
void ReadChecked(const ConfigReader& file, const char* key, int32_t& field, const char* improper,
                 const char* proper, const char* label) {
    // A missing key gets neither the proper nor the improper line.
    if (!file.Int(key, &field))
        return;
    // Int has already stored the value, so KeepAlive = 0 prints the improper line and the field
    // stays 0; the reader still returns 0.
    if (field < 1) {
        std::puts(improper);
        return;
    }
    std::puts(proper);
    // `label` is itself the format string, so a caller must pass one with a single %d for the
    // field.
    std::printf(label, field);
}

// Zero is accepted and makes the loops that follow empty. With a maximum of 100, both 101 and -1
// print the line and are refused.
bool CountFits(const char* key, int32_t value, int32_t max) {
    if (value >= 0 && value <= max)
        return true;
    std::printf("%s = %d is outside 0..%d\n", key, value, max);
    return false;
}

}  // namespace

// Reads the two scalar settings first, then the tables for devices 1 to NoOfDevices. A missing key
// still gives 0; an unreadable file or a count outside the tables gives -1.
int ReadSwandelConfigs(SwandelParams& params, const std::string& path) {
    ConfigReader file;
    if (!LoadOrReport(file, kDaemon, path, kNotStarting))
        return -1;
    // PollPeriodInSeconds is handed over as the optional key: a file without it is not reported
    // for that.
    MissingKeysReport missing(kDaemon, file, "", {"PollPeriodInSeconds"});
    RS485PortConfig& p = params.RS485PortConfig;
    if (file.Int("NoOfDevices", &p.i32_NumberOfMeters))
        std::printf("psSendParams->RS485PortConfig.i32_NumberOfMeters = %d\n",
                    p.i32_NumberOfMeters);
    if (file.Int("MaxNoOfRetries", &p.i32_MaxNoOfRetries))
        std::printf("psSendParams->RS485PortConfig.i32_MaxNoOfRetries = %d\n",
                    p.i32_MaxNoOfRetries);
    // Must stay ahead of the loops below, which write entry n - 1: with 101 devices the last write
    // would land one past the end of a 100-entry table.
    if (!CountFits("NoOfDevices", p.i32_NumberOfMeters, kMaxDevices))
        return -1;
    const int count = p.i32_NumberOfMeters;
    for (int n = 1; n <= count; ++n) {
        // The port is text, so it cannot go through ReadFamily, which fills int32_t tables.
        const std::string key = Key("SerialPort", n);
        if (!TextSetting(file, key, p.i8_SerialPort[n - 1], kTextChars))
            continue;
        std::printf("psSendParams->RS485PortConfig.i8_SerialPort[%d] = %s\n", n - 1,
                    p.i8_SerialPort[n - 1].c_str());
    }
    // MeterID and InterfaceID end up as fields of the published record; ChangeRecord takes them
    // from the watched device's entry.
    ReadFamily(file, count, "MeterID", p.MeterID, [](int n, int32_t v) {
        std::printf("psSendParams->RS485PortConfig.MeterID[%d] : %d\n", n - 1, v);
    });
    ReadFamily(file, count, "InterfaceID", p.InterfaceID, [](int n, int32_t v) {
        std::printf("psSendParams->RS485PortConfig.InterfaceID[%d] : %d\n", n - 1, v);
    });
    ReadFamily(file, count, "SlaveID", p.SlaveID, [](int n, int32_t v) {
        std::puts("Slave ID is Proper");
        std::printf("SlaveID_%d=%d\n", n, v);
    });
    ReadFamily(file, count, "Baudrate", p.Baudrate, [](int n, int32_t v) {
        std::puts("Baudrate is Proper");
        std::printf("Baudrate_%d=%d\n", n, v);
    });
    ReadFamily(file, count, "Parity", p.Parity, [](int n, int32_t v) {
        // Returning here skips the two lines below and nothing more: ReadFamily has stored the -1,
        // and it stays. Stopbits and StartRegister work the same way.
        if (v == -1) {
            std::puts("Please Enter Proper Parity");
            return;
        }
        std::puts("Parity is Proper");
        std::printf("Parity_%d=%d\n", n, v);
    });
    ReadFamily(file, count, "Databits", p.Databits, [](int n, int32_t v) {
        std::puts("Databits is Proper");
        std::printf("Databits_%d=%d\n", n, v);
    });
    ReadFamily(file, count, "Stopbits", p.Stopbits, [](int n, int32_t v) {
        if (v == -1) {
            std::puts("Please Enter Proper Stopbits");
            return;
        }
        std::puts("Stopbits is Proper");
        std::printf("Stopbits_%d=%d\n", n, v);
    });
    ReadFamily(file, count, "StartRegister", p.StartRegister, [](int n, int32_t v) {
        if (v == -1) {
            std::puts("Please Enter Proper StartRegister");
            return;
        }
        std::puts("StartRegister is Proper");
        std::printf("StartRegister_%d=%d\n", n, v);
    });
    ReadFamily(file, count, "FunctionalCode", p.FunctionalCode, [](int n, int32_t v) {
        // Codes 3 and 4 are the two that ReadEnergyMeterRegisters can send. Another code, such as
        // 6, stays in the table and makes the attempts on that device fail there.
        if (v == 3 || v == 4) {
            std::puts("Functional Code is proper");
            std::printf("FunctionalCode%d = %d\n", n, v);
        } else {
            std::puts("Please Enter proper Functional Code");
        }
    });
    return 0;
}

// The counts are read and checked before the topics they bound. Values below 1 that are merely
// reported leave the result at 0.
int ReadSwandelMqttConfigs(SwandelParams& params, const std::string& path) {
    ConfigReader file;
    if (!LoadOrReport(file, kDaemon, path, kNotStarting))
        return -1;
    MissingKeysReport missing(kDaemon, file, "", {"PollPeriodInSeconds"});
    SwandelMqttTopics& t = params.MqttTopics;
    ReadChecked(file, "KeepAlive", t.i32_KeepAlive, "Please Enter Proper Keep Alive",
                "Keep Alive Mqtt Parameter is Proper ",
                "psSendParams->MqttTopics.i32_KeepAlive = %d\n");
    ReadChecked(file, "SubscribeQOS", t.i32_SubscribeQos, "Please Enter Proper Subscribe Qos ",
                "Subscribe Qos Mqtt Parameter is Proper ",
                "psSendParams->MqttTopics.i32_SubscribeQos = %d\n");
    ReadChecked(file, "PublishQOS", t.i32_PublishQOS, "Please Enter Proper Publish Qos ",
                "Publish Qos Mqtt Parameter is Proper ",
                "psSendParams->MqttTopics.i32_PublishQOS  = %d\n");
    ReadChecked(file, "NumOfSubscribedTopics", t.i32_NumOfSubscribedTopics,
                "Please Enter Proper Subscribed Topics ",
                "Number of Subscribed Topics Parameter is Proper ",
                "psSendParams->MqttTopics.i32_NumOfSubscribedTopics  = %d\n");
    ReadChecked(file, "NumOfPublishTopics", t.i32_NumOfPublishTopics,
                "Please Enter Proper Number of Publish Topics ",
                "Number of Publish Topics Parameter is Proper ",
                "psSendParams->MqttTopics.i32_NumOfPublishTopics  = %d\n");
    // ReadChecked keeps whatever number it reads, so the table limits are enforced here: 11 or -1
    // stops the start, 0 passes and reads no topic. When the subscribe count fails, the publish
    // count is not looked at.
    if (!CountFits("NumOfSubscribedTopics", t.i32_NumOfSubscribedTopics, kMaxTopics) ||
        !CountFits("NumOfPublishTopics", t.i32_NumOfPublishTopics, kMaxTopics))
        return -1;
    for (int i = 1; i <= t.i32_NumOfSubscribedTopics; ++i) {
        // Topic keys carry no underscore, so Key() does not fit: SwandelAppSubTopic1 goes to entry
        // 0. The printed index is the number in the key, not the entry.
        const std::string key = "SwandelAppSubTopic" + std::to_string(i);
        if (TextSetting(file, key, t.i8_SwandelAppSubTopics[i - 1], kTextChars))
            std::printf("psSendParams->MqttTopics.i8_SwandelAppSubTopics[%d] = %s\n", i,
                        t.i8_SwandelAppSubTopics[i - 1].c_str());
    }
    // Entry 0, from SwandelAppPubTopic1, is the topic the daemon publishes its records to.
    for (int i = 1; i <= t.i32_NumOfPublishTopics; ++i) {
        const std::string key = "SwandelAppPubTopic" + std::to_string(i);
        if (TextSetting(file, key, t.i8_SwandelAppPubTopics[i - 1], kTextChars))
            std::printf("psSendParams->MqttTopics.i8_SwandelAppPubTopics[%d] = %s\n", i,
                        t.i8_SwandelAppPubTopics[i - 1].c_str());
    }
    ReadChecked(file, "MainLoopWaitIntervalInSeconds", t.i32_MainLoopWaitIntervalInSec,
                "Main Loop Wait Interval is ImProper ", "Main Loop Wait Interval is Proper ",
                "psSendParams->MqttTopics.i32_MainLoopWaitIntervalInSec = %d\n");
    // Int fills an int32_t, so the port passes through a local on its way to the 16-bit field. A
    // value below 1 is reported and stays in the field.
    int32_t port = 0;
    if (file.Int("PortNumber", &port)) {
        t.i16_PortNumber = static_cast<int16_t>(port);
        if (t.i16_PortNumber < 1) {
            std::puts("Port Number is ImProper ");
        } else {
            std::puts("Port Number is Proper ");
            std::printf("psSendParams->MqttTopics.i16_PortNumber = %d\n", t.i16_PortNumber);
        }
    }
    return 0;
}

// Needs i32_NumberOfMeters to be set already, because the NumberOfRegisters family runs up to it;
// with 0 devices no register count is read.
int ReadSwandelGeneralConfig(SwandelParams& params, const std::string& path) {
    ConfigReader file;
    if (!LoadOrReport(file, kDaemon, path, kNotStarting))
        return -1;
    MissingKeysReport missing(kDaemon, file, "", {"PollPeriodInSeconds"});
    RS485PortConfig& p = params.RS485PortConfig;
    if (!file.Int("MeterIDIN", &p.i32_MeterID)) {
        // Named in the file's line; the check after the three files stops.
    } else if (p.i32_MeterID < 1) {
        // Reported and kept here; ReadSwandelAllConfigs refuses it afterwards.
        std::puts("Please Enter Proper MeterID IN");
    } else {
        std::puts("MeterID IN is Proper ");
        std::printf("psSendParams->RS485PortConfig.i32_MeterID = %d\n", p.i32_MeterID);
    }
    // The marks open and close the record built by ChangeRecord; a missing one leaves that place
    // empty while its comma remains.
    if (TextSetting(file, "StartMark", p.C8StartMark, kTextChars))
        std::printf("psSendParams->RS485PortConfig.C8StartMark = %s\n", p.C8StartMark.c_str());
    if (TextSetting(file, "EndMark", p.C8EndMark, kTextChars))
        std::printf("psSendParams->RS485PortConfig.C8EndMark = %s\n", p.C8EndMark.c_str());
    // The count is not checked again here: ReadSwandelConfigs has held it to 0..100.
    ReadFamily(file, p.i32_NumberOfMeters, "NumberOfRegisters", p.NumberOfRegisters,
               [](int n, int32_t v) {
                   if (v == -1) {
                       std::puts("Please Enter Proper NumberOfRegisters");
                       return;
                   }
                   std::puts("NumberOfRegisters is Proper");
                   std::printf("NumberOfRegisters_%d=%d\n", n, v);
               });
    if (file.Int("SleepRetries", &p.i32_SleepRetries))
        std::printf("psSendParams->RS485PortConfig.i32_SleepRetries = %d\n", p.i32_SleepRetries);
    // Optional: the poll period (30 s unless set), for commissioning and tests.
    int32_t period = 0;
    // Read into a local so that a bad value cannot overwrite the default: PollPeriodInSeconds = 0
    // leaves the field at 30.
    if (file.Int("PollPeriodInSeconds", &period)) {
        if (period >= 1) {
            p.i32_PollPeriodSeconds = period;
            std::printf("Poll period = %d seconds\n", period);
        } else {
            std::printf("PollPeriodInSeconds = %d is below 1; %d is used\n", period,
                        kDefaultPollPeriodSeconds);
        }
    }
    return 0;
}

// Stops at the first failure, so later files are not opened. Keep the device file before the
// general file, which uses its device count.
int ReadSwandelAllConfigs(SwandelParams& params) {
    if (ReadSwandelConfigs(params, kDeviceConfigFile) != 0) {
        std::puts("Failure in reading ReadSwandelConfigs");
        return -1;
    }
    if (ReadSwandelMqttConfigs(params, kMqttConfigFile) != 0) {
        std::puts("Failure in reading ReadSwandelMqttConfigs");
        return -1;
    }
    if (ReadSwandelGeneralConfig(params, kGeneralConfigFile) != 0) {
        std::puts("Failure in reading i8_SwandelGeneralConfigFile");
        return -1;
    }
    const RS485PortConfig& p = params.RS485PortConfig;
    // The watched device must be one of the file's, and its block one that a
    // read request can carry.
    if (p.i32_MeterID < 1 || p.i32_MeterID > p.i32_NumberOfMeters) {
        // With two devices, 1 and 2 pass while 0 and 3 stop the start; with NoOfDevices = 0 no
        // number can pass.
        std::printf("MeterIDIN = %d is outside 1..%d\n", p.i32_MeterID, p.i32_NumberOfMeters);
        return -1;
    }
    // The index is valid only after the check above. A missing register count reads as 0 and is
    // refused below.
    const int32_t registers = p.NumberOfRegisters[p.i32_MeterID - 1];
    // kMaxRegisters is also the size of the buffer in ReadEnergyMeterRegisters, so an accepted
    // count fits it. The counts of devices that are not watched are not checked.
    if (registers < 1 || registers > kMaxRegisters) {
        std::printf("NumberOfRegisters_%d = %d is outside 1..%d\n", p.i32_MeterID, registers,
                    kMaxRegisters);
        return -1;
    }
    return 0;
}

}  // namespace gw::alarm
