/*
 * Turns MQTT messages into temperature records and request replies. Prepare loads the
 * configuration and sets up the log, Run connects the client and parks the main thread, and later
 * work arrives through PerformOnMessageAction. A temperature request is merely noted in external_
 * or internal_; the next accepted data request reads the sensors, publishes the record and then
 * sends the noted replies. The record and those replies therefore carry the same read_time_.
 */
#include "temperature_service/ovesta_service.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <vector>

#include "common/config_checks.h"
#include "common/daemon_kit.h"
#include "common/kits/io_service_face.h"
#include "common/kits/io_service_functions.h"
#include "common/log.h"
#include "common/mqtt_helpers.h"
#include "common/run_command.h"
#include "common/time_utils.h"
#include "common/visible_text.h"
#include "records/request_reply.h"
#include "records/request_text.h"

namespace gw::ovesta {

namespace {

constexpr size_t kMaxPayloadChars = 511;

// The payload as the service reads it: up to its first NUL, bounded.
std::string BoundedText(const std::string& payload) {
    // A payload of 600 characters without a NUL is parsed as its first 511; the length printed for
    // a message is still the full 600.
    return PayloadText(payload.data(), payload.size()).substr(0, kMaxPayloadChars);
}

}  // namespace

// With kWorker the messages are handled one after another on the worker, so the readings and
// pending requests need no lock.
OvestaService::OvestaService()
    : IoService({"Ovesta", "/tmp/Ovesta", "OvestaApp", "", "OvestaApp", "OvestaApp"}, vFileLogger,
                gw::iosvc::MessageThread::kWorker) {
    client_params_.id_base = "MosqDorrin";
    client_params_.host = "127.0.0.1";
    client_params_.check_topic = "Ovesta";
    // Records at QoS 1: they wait at the broker for a restarting collector.
    client_params_.defaults = &kClientDefaultsIoRecords;
}

// Must run before ReadConfig, whose results it would wipe. read_time_ is not reset here because
// each data request sets it before it is used.
void OvestaService::InitializeGlobalVariables() {
    config_ = InputPubConfig();
    readings_ = ReadingTable();
    external_ = PendingRequest();
    internal_ = PendingRequest();
}

// Uses readings_ and read_time_ as the latest pass left them, so AnswerDataRequest fills both
// first.
void OvestaService::PublishRecord(int64_t request_id) {
    const std::string text =
        BuildTemperatureRecord(config_, request_id, PackValues(config_, readings_, read_time_));
    std::printf("Length = %zu\n%s\n", text.size() + 1, text.c_str());
    // The size leaves out the NUL: 199 characters pass, 200 give the warning. The record is
    // published in both cases.
    if (text.size() > kCollectorRecordChars) {
        // The collector keeps 199 characters of a temperature record: the
        // end mark of this one is lost there.
        const std::string warning = "Warning: temperature record of " +
                                    std::to_string(text.size()) +
                                    " characters is longer than the collector's 199";
        std::printf("%s\n", warning.c_str());
        FileLogger(warning);
    }
    // The collector takes the record with its terminating NUL.
    gw::iosvc::Mosquitto_Publish(&client_, client_params_, config_.Topics.i8_PeriodicPublishTopic,
                                 text + std::string(1, '\0'));
}

// The reply names the request and the sensor but carries no temperature. Request 7 for sensor 2
// becomes "REQ7" and "DI2".
void OvestaService::PublishRequestReply(bool external, const PendingRequest& request) {
    const std::string& topic = external ? config_.Topics.i8_ExternalRequestReplyTopic
                                        : config_.Topics.i8_InternalRequestReplyTopic;
    // Sensor numbers count from 1. With two sensors configured, 1 and 2 are answered with "0",
    // while 0 and 3 get "8".
    const bool known = request.sensor >= 1 && request.sensor <= config_.ui16_NoOfInput;
    const std::string device =
        config_.FixedPacket.DeviceIDEnable == 1 ? config_.FixedPacket.DeviceID : "";
    const std::string text = gw::records::BuildRequestReply(
        device, "REQ" + std::to_string(request.id), "DI" + std::to_string(request.sensor),
        known ? "0" : "8", read_time_);
    // The caller clears the pending flag after this return too, so a request without a reply topic
    // is dropped, not kept for later.
    if (topic.empty()) {
        std::printf("No %s request reply topic configured: reply for sensor %d not published\n",
                    external ? "external" : "internal", request.sensor);
        return;
    }
    // Unlike the record, the reply goes out without a terminating NUL.
    gw::iosvc::Mosquitto_Publish(&client_, client_params_, topic, text);
}

void OvestaService::AnswerDataRequest(const std::string& payload) {
    const std::vector<int32_t> numbers = gw::records::RequestNumbers(payload, 2);
    // A missing number counts as 0: without an application id the request is turned away below,
    // while a missing request id is answered as request 0.
    const int32_t app_id = numbers.size() >= 1 ? numbers[0] : 0;
    const int32_t request_id = numbers.size() >= 2 ? numbers[1] : 0;
    std::printf("appid : %d and reqid : %d\n", app_id, request_id);
    // This return comes before the sensors are read, so pending temperature requests stay noted
    // for the next valid data request.
    if (app_id != gw::records::kAppIdTemperature) {
        std::printf("Invalid Application ID\n");
        return;
    }
    // Every id from 0 is answered: the scheduler counts its requests without
    // a wrap, so a bound would silence the records after so many requests.
    const bool answer = request_id >= 0;
    // A fresh table keeps texts of an earlier pass out of this record.
    readings_ = ReadingTable();
    if (READ_ALL_TEMPERATURE_SENSORS(config_, &readings_) == 0) {
        std::printf("Success: Temperature Sensors read Successfully\n");
    }
    // Stamped after the pass, which may have waited on several sensors, so the time marks the end
    // of the reading.
    read_time_ = NowDayFirst(StampLines::kPrinted);
    if (answer) {
        std::printf("=====Publishing Periodic Data to Mosquitto Broker====\n");
        PublishRecord(request_id);
    } else {
        std::printf("Request id %d is negative: no record\n", request_id);
    }
    // Pending replies are sent even when a negative id suppressed the record. Clearing the flag
    // afterwards makes each noted request answered once.
    if (external_.pending) {
        PublishRequestReply(true, external_);
        external_.pending = false;
    }
    if (internal_.pending) {
        PublishRequestReply(false, internal_);
        internal_.pending = false;
    }
}

void OvestaService::PerformOnMessageAction(const std::string& topic, const std::string& payload) {
    const std::string text = BoundedText(payload);
    std::printf("topic = <%s>\n", topic.c_str());
    std::printf("payload = <%s>\n", gw::VisibleText(text).c_str());
    std::printf("payloadlen = <%zu>\n", payload.size());
    // Topics are compared for exact equality, so a slot holding an MQTT wildcard would match no
    // received message. Unused slots are empty and skipped.
    for (const std::string& slot : config_.Topics.i8_SubscribeTopics) {
        if (slot.empty() || slot != topic) {
            continue;
        }
        const bool external = topic.find("EREQ/TemperatureRequest") != std::string::npos;
        if (external || topic.find("IREQ/TemperatureRequest") != std::string::npos) {
            const std::vector<int32_t> numbers = gw::records::RequestNumbers(text, 2);
            // There is one place per direction: a second request arriving before the next data
            // request replaces the first, and only the later one gets a reply.
            PendingRequest& request = external ? external_ : internal_;
            if (!numbers.empty()) {
                request.sensor = numbers[0];
            }
            // The numbers 3 and 7 ask for sensor 3 under id 7; a lone 3 leaves the id at 0.
            request.id = numbers.size() >= 2 ? numbers[1] : 0;
            std::printf("reqid : %d\n", request.id);
            request.pending = true;
            return;
        }
        if (topic.find("C/AppDataReq") != std::string::npos) {
            AnswerDataRequest(text);
            continue;
        }
        std::printf("Topic '%s' not subscribed\n", topic.c_str());
    }
}

void OvestaService::HandleSignal(int signal_number) {
    gw::iosvc::EndOnSignal(signal_number, vFileLogger, "OvestaApp: Received SIGINT",
                           "OvestaApp: Received SIGTERM");
}

// Returns only when the client cannot be brought up; otherwise the loop below holds the main
// thread for the life of the process.
void OvestaService::Temperature_Read_Publish_Handler() {
    if (BringUpClient(gw::iosvc::FirstTopics(config_.Topics.i8_SubscribeTopics,
                                             config_.Topics.ui16_NumofSubscribeTopics)) != 0) {
        std::printf("Failure: Mosquitto_Initialization, So returning from Main thread\n");
        return;
    }
    std::printf("Sucesss: Mosquitto_Initialization\n");
    const uint32_t configured = config_.Generic.ui32_InputReadProcessInterval;
    // The interval is capped before the cast, as a value above INT32_MAX would turn negative:
    // 4000000000 becomes 2147483647.
    const uint32_t pause = static_cast<uint32_t>(
        gw::LoopPause("Ovesta", "InputReadProcessInterval", kGenericFile,
                      static_cast<int32_t>(std::min<uint32_t>(configured, INT32_MAX)),
                      gw::kLoopPauseFloorMs, "ms"));
    for (;;) {
        // All work runs on the worker; the main thread only waits (quietly
        // when the floor stands in for a missing interval).
        SleepInMilliSecond(pause, pause != configured);
    }
}

// The order matters: defaults first, then the files over them, then the log directory and file,
// whose names come from the configuration just read.
void OvestaService::Prepare() {
    InitializeGlobalVariables();
    ReadConfig(&config_);
    if (!config_.Generic.i8_LogFileDir.empty()) {
        MakeDirectories(config_.Generic.i8_LogFileDir);
    }
    SetUpDayFirstLogFile(gw::iosvc::LogFilePath(config_.Generic),
                         "/etc/logrotate.d/OvestaLogrotateConfig");
}

// The return is reached only after a failed bring-up, and start_failed_ then decides the exit
// code.
int OvestaService::Run() {
    Temperature_Read_Publish_Handler();
    return start_failed_ ? 1 : 0;
}

}  // namespace gw::ovesta
