/*
 * Runs the analog input daemon: Run reads the configuration, settles the loop's pause, connects to
 * the broker and then repeats normal passes or burst steps without end. A normal pass samples the
 * inputs into data_, reports converter failures and alarms, and last answers the requests that
 * came in. A burst step stores one sample and publishes a record once enough are collected.
 * Messages arrive on another thread, which does not build records itself but leaves requests in
 * requests_ under requests_mutex_ for the next normal pass. Each record is built from data_, so
 * PrepareRecord has to stamp it first.
 */
#include "ai_service/tamsel_service.h"

#include <sys/time.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <vector>

#include "ai_service/adc_driver.h"
#include "ai_service/ai_config.h"
#include "ai_service/ai_functions.h"
#include "ai_service/ai_messages.h"
#include "ai_service/ai_records.h"
#include "common/config_checks.h"
#include "common/daemon_kit.h"
#include "common/kits/io_service_face.h"
#include "common/log.h"
#include "common/mqtt_helpers.h"
#include "common/time_utils.h"
#include "common/visible_text.h"
#include "records/control_data.h"
#include "records/io_events.h"
#include "records/request_text.h"

namespace gw::ai {

namespace {

constexpr const char* kSourceId = "K718";

// The client defaults of the command processor's form, which this service
// takes: in-flight 20, keepalive 60, clean session, MQTT 3.1, QoS 1 for
// subscriptions and publishes.
const MqttClientDefaults kTamselClientDefaults = {1883, 20, 60, true, true, 3, 1, 1, "localhost"};

// On false *local holds no usable time, so callers test the result before reading it.
bool LocalNow(struct tm* local) {
    const time_t now = time(nullptr);
    return now != static_cast<time_t>(-1) && localtime_r(&now, local) != nullptr;
}

// The payload up to its first NUL, at most `limit` characters.
std::string Bounded(const std::string& payload, size_t limit) {
    return PayloadText(payload.data(), payload.size()).substr(0, limit);
}

}  // namespace

TamselService::TamselService()
    // Requests are taken on the worker: a refused one is logged, and the log
    // may run logrotate, which must not hold the network thread.
    : IoService({"Tamsel", "/tmp/TamselApp", "", "", "Tamsel", nullptr}, vFileLogger,
                gw::iosvc::MessageThread::kWorker) {
    client_params_.id_base = "Tamsel";
    client_params_.host = "127.0.0.1";
    client_params_.check_topic = "SensorData1";
    client_params_.connect_attempts = 4;
    client_params_.connect_pause_seconds = 5;
    client_params_.settle_seconds = 5;
    client_params_.publish_attempts = 1;
    client_params_.defaults = &kTamselClientDefaults;
    client_params_.debug = true;
}

void TamselService::InitializeGlobalVariables() {
    config_ = IOPubConfig();
    data_ = IOPubData();
    {
        // The message handler writes requests_ from another thread, so even the reset takes the
        // lock.
        std::lock_guard<std::mutex> lock(requests_mutex_);
        requests_ = PendingRequests();
    }
    for (AlarmState& s : states_) {
        s = AlarmState();
    }
    last_read_status_ = 0;
    // The count is raised before it is used, so the first alarm record carries 1001.
    alarm_count_ = 1000;
}

int TamselService::Publish(const std::string& topic, const std::string& text) {
    // A text of 2499 characters still goes out; one of 2500 is refused with -1.
    if (text.size() > kMaxMessageChars) {
        // The configuration checks keep every message below this; never cut a record.
        std::printf("Failure: message of %zu characters not published\n", text.size());
        FileLogger("message longer than 2499 characters not published");
        return -1;
    }
    std::printf("ENTERING Mosquitto_Publish\n");
    const int rc = gw::iosvc::Mosquitto_Publish(&client_, client_params_, topic, text);
    if (rc == 0) {
        std::printf("EXITING Mosquitto_Publish\n");
    }
    return rc;
}

// Sets the fields that differ from one record to the next but leaves the values and the read
// status as the last sampling left them. It has to run before a record or reply is built, since
// type and time stamp are taken from data_.
void TamselService::PrepareRecord(uint8_t record_type) {
    data_.ui8_SrcId = kSourceId;
    data_.ui8_RecordType = record_type;
    data_.i8_TimeStamp = NowYearFirst(StampLines::kEnterExit);
    data_.ui8_TxStatus = 0;
    data_.ui8_TxTimeStamp = "0000-00-00 00:00:00";
}

// The values text is the caller's because its form differs: a normal pass joins the inputs with
// '_', a burst joins its samples with '-'. The text is logged before it is published, so the log
// has it even when the broker does not take it.
void TamselService::PublishAIORecord(const std::string& topic, int32_t request_id,
                                     const std::string& values) {
    const std::string text = BuildAIORecord(config_, data_, request_id, values);
    FileLogger(text);
    std::printf("######## Concatenated String Length = <%zu> #########\n", text.size());
    std::printf("######## Concatenated String = <%s> #########\n", text.c_str());
    Publish(topic, text);
}

void TamselService::PublishAIOAlarmRecord() {
    ++alarm_count_;
    const std::string text =
        BuildAIOAlarmRecord(config_, data_, alarm_count_, JoinAIValues(data_, InputCount(config_)));
    FileLogger(text);
    std::printf("######## Concatenated String Length = <%zu> #########\n", text.size());
    std::printf("######## Concatenated String = <%s> #########\n", text.c_str());
    Publish(config_.MqttTopics.i8_AIOAlarmPublishTopic, text);
    // Alarm ids run from 1001 to 2000: the record with 2000 is sent, the count falls back to 1000,
    // and the next alarm is 1001 again.
    if (alarm_count_ > 1999) {
        alarm_count_ = 1000;
    }
}

// input_number counts from 1, so input 1 reads f32_AIValue[0]. The event takes its own time stamp
// and does not depend on PrepareRecord.
void TamselService::PublishAIOEvent(int input_number) {
    records::IoEvent event;
    event.kind = records::IoEventKind::kAnalog;
    event.time_stamp = NowYearFirst(StampLines::kEnterExit);
    event.source_id = kSourceId;
    event.number = static_cast<uint32_t>(input_number);
    event.value = records::AnalogEventValue(data_.f32_AIValue[input_number - 1]);
    const std::string text = records::WriteIoEvent(event);
    std::printf("Concatenated String Length = <%zu>\n", text.size());
    std::printf("Concatenated String = <%s>\n", text.c_str());
    Publish(config_.MqttTopics.i8_AIOEventPublishTopic, text);
}

// The reply copies its time stamp from data_, so it shows the same stamp as the record published
// just before it, and its value comes from the same sample.
void TamselService::PublishReply(const std::string& topic, const AIRequest& request) {
    const std::string text = BuildAIPerRequestReply(PerRequestReply(data_, request));
    std::printf("Concatenated String Length = <%zu>\n", text.size());
    std::printf("Concatenated String = <%s>\n", text.c_str());
    Publish(topic, text);
}

// Publishes a health event only when an input's converter state differs from that of the pass
// before. It therefore has to run after ReadAnalogInputs and before NormalPass copies the current
// state over the old one; a lasting failure is reported once, not on each pass.
void TamselService::Find_I2C_Error() {
    std::printf("\nEntering Find_I2C_Error\n");
    for (int n = 1; n <= InputCount(config_); ++n) {
        AlarmState& s = states_[n - 1];
        std::printf("Alarm-%d  ui8_CurrentAlarm = %d, ui8_OldAlarm = %d\n", n,
                    s.gui8_CurrentI2CState, s.gui8_OldI2CState);
        const uint8_t enable = config_.InputConfig[static_cast<size_t>(n - 1)].ui8_InputEnable;
        // Inputs enabled with 0 or 2 send no event, whatever their state did.
        if (s.gui8_CurrentI2CState == s.gui8_OldI2CState || enable == 0 || enable == 2) {
            continue;
        }
        std::printf("Alarm-%d , Current Alarm State is changed from Old Alarm state\n", n);
        HealthEventPubData event;
        event.i8_TimeStamp = NowYearFirst(StampLines::kEnterExit);
        event.ui8_Kind = 1;
        event.i32_Code = 101;
        // The event carries the state before the change: an input that went from read to failed
        // sends 1, and one that reads again sends 0.
        event.ui8_State = s.gui8_OldI2CState;
        const std::string text = PackHealthEventData(event);
        std::printf("Concatenated String Length = <%zu>\n", text.size());
        std::printf("Concatenated String = <%s>\n", text.c_str());
        Publish(config_.MqttTopics.i8_HealthEventPublishTopic, text);
    }
}

// Goes through the inputs whose latch has a set or reset flag, first bringing the input's run-time
// flags up to date and then asking TakeAlarmToPublish whether something is to go out now. If both
// inputs have an alarm in one pass, each sends its own event and its own alarm record with its own
// count.
void TamselService::FindAIAlarmType() {
    std::printf("Entering FindAIAlarmType\n");
    struct tm now;
    const bool have_now = LocalNow(&now);
    for (int n = 1; n <= kMaxInputs; ++n) {
        AlarmState& s = states_[n - 1];
        AInputConfig& in = config_.InputConfig[static_cast<size_t>(n - 1)];
        if (s.gui8_SetFlag != 1 && s.gui8_ResetFlag != 1) {
            continue;
        }
        std::printf("Alarm-%d  gui8_SetFlag = %d, gui8_ResetFlag = %d,  gui8_SetPublish = %d\n", n,
                    s.gui8_SetFlag, s.gui8_ResetFlag, s.gui8_SetPublish);
        // The time check is left out for inputs enabled with 0 or 2 and for those whose
        // AlarmActiveState is 0.
        if (in.ui8_InputEnable != 0 && in.ui8_InputEnable != 2 && in.i32_AlarmActiveState != 0) {
            if (have_now) {
                EvaluateAlarmValidity(in, n, now);
            } else {
                // Without a clock no window can be trusted: wait for the next pass.
                in.ui8_NormalDurationFlag = 1;
            }
        }
        // This has to follow the validity check above, because it is handed the same input
        // settings with the flags that check may have changed.
        const AlarmPublish what = TakeAlarmToPublish(in, s);
        if (what == AlarmPublish::kNone) {
            continue;
        }
        std::printf("Start publishing alarms \n");
        std::printf("Alarm occurred in Alarm duration ,hence publishing it\n");
        // Type 2 marks an alarm record. The event names the one input concerned, while the alarm
        // record carries the values of the covered inputs together.
        PrepareRecord(2);
        std::printf("Periodic : psIOPubData->ui8_RecordType = %d\n", data_.ui8_RecordType);
        PublishAIOEvent(n);
        PublishAIOAlarmRecord();
    }
}

// One pass of the normal mode. The order matters: sampling, then converter failures, then alarms,
// then requests, so that an answer carries the values the alarms were judged by.
void TamselService::NormalPass() {
    if (config_.ui32_IOReadProcessInterval != 0) {
        SleepInMilliSecond(config_.ui32_IOReadProcessInterval);
    }
    ReadAnalogInputs(config_, data_, states_, &last_read_status_);
    Find_I2C_Error();
    // Copied only after Find_I2C_Error has compared the two; done earlier, no change would ever
    // show.
    for (AlarmState& s : states_) {
        s.gui8_OldI2CState = s.gui8_CurrentI2CState;
    }
    const int inputs = InputCount(config_);
    for (int n = 1; n <= inputs; ++n) {
        // An unused input keeps its place in the record with 88.88 instead of a reading. With
        // input 1 at 7.2 and input 2 unused the values text is 7.20_88.88. This has to come after
        // the sampling and before the values are joined.
        if (config_.InputConfig[static_cast<size_t>(n - 1)].ui8_InputEnable == 0) {
            std::printf("AInput-%d Configured As Not Used\n", n);
            data_.f32_AIValue[n - 1] = kUnusedValue;
            data_.f32_AIRawValue[n - 1] = kUnusedValue;
        }
    }
    for (int n = 1; n <= inputs; ++n) {
        const AInputConfig& in = config_.InputConfig[static_cast<size_t>(n - 1)];
        // ClearAlarm sees only inputs enabled with 1, and it runs for all of them before FindAlarm
        // looks at the same latches with the same values.
        if (in.ui8_InputEnable == 1) {
            std::printf("Input[%d] = %.2f\n", n, static_cast<double>(data_.f32_AIValue[n - 1]));
            ClearAlarm(in, data_.f32_AIValue[n - 1], states_[n - 1]);
        }
    }
    std::printf("Entering FindAlarm\n");
    std::printf("Checking lower and upper threshold Alarm\n");
    for (int n = 1; n <= inputs; ++n) {
        const AInputConfig& in = config_.InputConfig[static_cast<size_t>(n - 1)];
        AlarmState& s = states_[n - 1];
        std::printf("Alarm-%d  gui8_SetFlag = %d, gui8_ResetFlag = %d,  gui8_SetPublish = %d\n", n,
                    s.gui8_SetFlag, s.gui8_ResetFlag, s.gui8_SetPublish);
        FindAlarm(in, data_.f32_AIValue[n - 1], s);
    }
    std::printf("Exiting FindAlarm\n");
    FindAIAlarmType();
    // As with the converter state, the old alarm state is renewed last, after the alarm steps of
    // this pass have had the chance to compare it.
    for (AlarmState& s : states_) {
        s.gui8_OldAlarmState = s.gui8_CurrentAlarmState;
    }

    // A private copy lets the pass build and publish without holding the lock, so a slow publish
    // does not hold up the message handler.
    PendingRequests pending;
    {
        // Taken and cleared at once: each record answers the request it is
        // built for, and a request arriving meanwhile waits for the next pass.
        std::lock_guard<std::mutex> lock(requests_mutex_);
        pending = requests_;
        // Only the marks are cleared. There is one slot for each sort of request, so if two of the
        // same sort arrive between passes, the later one is answered.
        requests_.app_data = false;
        requests_.external.pending = false;
        requests_.internal.pending = false;
    }
    // Joined once: every record of this pass carries the same values, though PrepareRecord gives
    // each its own time stamp.
    const std::string values = JoinAIValues(data_, inputs);
    if (pending.app_data) {
        PrepareRecord(0);
        std::printf("Publishing Periodic Data to Mosquitto Broker\n");
        PublishAIORecord(config_.MqttTopics.i8_PeriodicPublishTopic, pending.app_data_id, values);
    }
    if (pending.external.pending) {
        // Type 3 marks a requested record. The requester gets two messages, the full record and
        // then the reply with the single value it named.
        PrepareRecord(3);
        std::printf("Publishing External Requesting Data to Mosquitto Broker\n");
        PublishAIORecord(config_.MqttTopics.i8_ExternalRequestPublishTopic,
                         pending.external.request_id, values);
        PublishReply(config_.MqttTopics.i8_ExternalPerRequestPublishTopic, pending.external);
    }
    if (pending.internal.pending) {
        PrepareRecord(3);
        std::printf("Publishing Internal Requesting Data to Mosquitto Broker\n");
        PublishAIORecord(config_.MqttTopics.i8_InternalRequestPublishTopic,
                         pending.internal.request_id, values);
        PublishReply(config_.MqttTopics.i8_InternalPerRequestPublishTopic, pending.internal);
    }
}

// Takes one sample for each call; the place in the burst is kept between calls in burst_index_,
// and burst_cycle_ tells whether a burst is under way. Requests and alarms are not handled in this
// mode.
void TamselService::BurstStep() {
    const bool use1 = config_.InputConfig[0].ui8_InputEnable == 1;
    // The second input counts only when the configured number of inputs covers it; the first
    // depends on its enable setting alone.
    const bool use2 = InputCount(config_) >= 2 && config_.InputConfig[1].ui8_InputEnable == 1;
    if (!use1 && !use2) {
        // Nothing to sample: wait, the signal thread ends the daemon.
        SleepInSecond(1);
        return;
    }
    // The start time is taken at the first sample of a burst, since the publishing interval is
    // measured from there.
    if (!burst_cycle_) {
        burst_cycle_ = true;
        burst_start_ = MonotonicSeconds();
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        std::printf("gStartQueryTime for start of the query = %d,flagtocpystarttime=%d\n",
                    static_cast<int>(tv.tv_sec), 1);
    }
    const int read = ReadAnalogInputs(config_, data_, states_, &last_read_status_);
    // The index is held inside the arrays: an index of 300 would write to slot 299 and not past
    // the end.
    const uint32_t slot = burst_index_ < kMaxBurstSamples ? burst_index_ : kMaxBurstSamples - 1;
    if (use1) {
        // Negative readings become 0 because '-' separates the values in the burst text, where a
        // minus sign could not be told from a separator.
        if (data_.f32_AIValue[0] < 0) {
            data_.f32_AIValue[0] = 0;
        }
        burst1_[slot] = data_.f32_AIValue[0];
        std::printf("AI_Array[%u]=%.2F\n", slot, static_cast<double>(burst1_[slot]));
    }
    if (use2) {
        if (data_.f32_AIValue[1] < 0) {
            data_.f32_AIValue[1] = 0;
        }
        burst2_[slot] = data_.f32_AIValue[1];
        std::printf("AI_Array1[%u]=%.2F\n", slot, static_cast<double>(burst2_[slot]));
    }
    ++burst_index_;
    // burst_index_ has just been raised and so equals the samples taken: with 10 configured, the
    // tenth step gets here.
    if (burst_index_ >= config_.ui32_NoofAISamplesTosend) {
        burst_cycle_ = false;
        // The pause on the monotonic clock: a step of the wall clock never
        // stretches or skips it, and it never exceeds the interval.
        const double interval = static_cast<double>(config_.ui32_BurstAIPeriodicInterval);
        // What is left of the interval after sampling: with an interval of 60 s and 12.5 s of
        // sampling, 47.5 s remain and the sleep is 47500 ms. If sampling took longer than the
        // interval, the record goes out at once.
        double rest = interval - (MonotonicSeconds() - burst_start_);
        rest = rest < 0 ? 0 : (rest > interval ? interval : rest);
        if (rest > 0) {
            SleepInMilliSecond(static_cast<uint32_t>(rest * 1000));
        }
        ++burst_request_id_;
        std::printf("gi32_loc_ReqID = %u\n", burst_request_id_);
        bool cut = false;
        // Reads the configured number of samples from the arrays in use, so that number must not
        // exceed the 300 they hold; CheckConfig bounds it before the loop starts.
        const std::string text = BurstValueText(burst1_, burst2_, config_.ui32_NoofAISamplesTosend,
                                                use1, use2, kMaxBurstValueChars, &cut);
        if (cut) {
            FileLogger("burst values cut to fit one record");
        }
        // Stamped after the rest of the interval, so the record's time is that of publishing, not
        // that of the samples.
        PrepareRecord(0);
        std::printf("Publishing Periodic Data to Mosquitto Broker\n");
        PublishAIORecord(config_.MqttTopics.i8_PeriodicPublishTopic,
                         static_cast<int32_t>(burst_request_id_), text);
        burst_index_ = 0;
        // Tested after the id was used: with a MaxAppDataReqId of 5 the ids run from 1 to 6 and
        // then start at 1 again.
        if (burst_request_id_ > config_.ui32_MaxAppDataReqId) {
            burst_request_id_ = 0;
        }
    }
    // A step that read nothing (the converter failing at once) pauses at
    // least the loop's floor, so that it does not spin; a step that read
    // pauses as configured, 0 not at all.
    uint32_t pause = config_.ui32_BurstIOReadProcessInterval;
    if (read == 0) {
        pause = std::max<uint32_t>(pause, gw::kLoopPauseFloorMs);
    }
    // This pause also follows the step that published, and the next burst's start is taken only
    // after it. Records are therefore spaced by the interval plus this pause: 60 s and 100 ms give
    // at least 60.1 s.
    if (pause != 0) {
        SleepInMilliSecond(pause);
    }
}

// Returns only when the client cannot be brought up; otherwise the loop below runs until the
// process ends.
void TamselService::Sensor_Publish_Handler() {
    std::printf("\nENTERING Sensor_Publish_Handler\n");
    std::printf("ENTERING Mosquitto_Initialization\n");
    if (BringUpClient(gw::iosvc::FirstTopics(config_.MqttTopics.i8_SubscribeTopics,
                                             config_.MqttTopics.ui16_NumofSubscribeTopics)) != 0) {
        std::printf("EXITING\n");
        std::printf("Failure: Mosquitto_Initialization, So returning from Main thread\n");
        return;
    }
    std::printf("EXITING Mosquitto_Initialization\n");
    std::printf("Sucesss: Mosquitto_Initialization\n");
    char stamp[200] = {};
    GetTimeStampEnteringExiting(stamp, sizeof(stamp));
    std::printf("Current System TimeStamp = %s\n", stamp);
    FileLogger(stamp);
    // The mode is settled once, before the loop; any value other than 1 means normal passes.
    const bool burst = config_.ui8_BurstMode == 1;
    while (true) {
        if (burst) {
            BurstStep();
        } else {
            NormalPass();
        }
    }
}

// Shows a control message and does nothing else with it: no output is driven and nothing is kept.
void TamselService::HandleControlData(const std::string& payload) {
    const std::string text = Bounded(payload, kMaxControlPayload);
    std::printf("parsed payload = <%s>\n", gw::VisibleText(text).c_str());
    const std::optional<records::ControlData> msg = records::ReadControlData(text);
    if (!msg) {
        std::printf("ControlData not understood: nothing to show\n");
        return;
    }
    std::printf("## ControlDataMsg.ui8_RelayNumber ## = <%d>\n", msg->number);
    std::printf("## ControlDataMsg.ui8_RelayWriteValue ## = <%f>\n",
                msg->io_type == records::kControlDigitalOutput
                    ? static_cast<double>(msg->digital_value)
                    : static_cast<double>(msg->analog_value));
}

// Takes a message from the broker and turns a request into a mark for the next normal pass.
// config_ is read here without a lock, which works because the topics are filled in before the
// client is brought up.
void TamselService::PerformOnMessageAction(const std::string& topic, const std::string& payload) {
    const std::string text = Bounded(payload, kMaxRequestPayload);
    std::printf("ENTERING PerformOnMessageAction\n");
    PrintMessageArrived(topic, gw::VisibleText(text), payload.size());
    std::printf("parsed i8_topic = <%s>\n", topic.c_str());
    bool subscribed = false;
    for (int k = 0; k < config_.MqttTopics.ui16_NumofSubscribeTopics; ++k) {
        // The topic must equal a configured one exactly. An entry with a wildcard would never
        // match, as an arriving topic contains none, so topics have to be configured in full.
        if (config_.MqttTopics.i8_SubscribeTopics[static_cast<size_t>(k)] == topic) {
            subscribed = true;
            break;
        }
    }
    if (!subscribed) {
        std::printf("EXITING PerformOnMessageAction\n");
        return;
    }
    const AITopicKind kind = ClassifyTopic(topic);
    if (kind == AITopicKind::kControl) {
        // Handed the whole payload, not the text cut above, because control messages have a length
        // limit of their own.
        HandleControlData(payload);
    }
    if (kind == AITopicKind::kExternalRequest || kind == AITopicKind::kInternalRequest) {
        const bool external = kind == AITopicKind::kExternalRequest;
        const std::vector<int32_t> numbers = records::RequestNumbers(text, 3);
        const size_t count = numbers.size();
        // Held until the slot is complete, so the loop cannot take a request that is only half
        // filled in.
        std::lock_guard<std::mutex> lock(requests_mutex_);
        AIRequest& r = external ? requests_.external : requests_.internal;
        // Cleared first so that a short payload is not answered under the id of an earlier
        // request.
        r.request_id = 0;
        if (count >= 1) {
            r.kind = numbers[0];
        }
        if (count >= 2) {
            r.number = numbers[1];
        }
        // The numbers 2, 1 and 57 ask for kind 2 of input 1 under id 57 and are answered as
        // CONVERTED_AI1 with REQ57.
        if (count >= 3) {
            r.request_id = numbers[2];
        } else {
            // Answered all the same (request id 0), as the requester expects a reply.
            FileLogger("AIO request payload not understood: answered with request id 0");
        }
        std::printf("reqid : %d\n", r.request_id);
        std::printf(external ? "AIO External Request payload : %s\n"
                             : "AIO Internal Request payload : %s\n",
                    gw::VisibleText(text).c_str());
        r.pending = true;
    } else if (kind == AITopicKind::kAppDataRequest) {
        const gw::iosvc::AppDataRequest request =
            gw::iosvc::ShowAppDataRequest(text, records::RequestNumbers(text, 2));
        // The scheduler sends every source's request on one topic: only the
        // analog inputs' (application id 1) is this service's.
        if (request.app_id == records::kAppIdAIO) {
            std::lock_guard<std::mutex> lock(requests_mutex_);
            // Id and mark are set under one lock, so the pass that sees the mark also sees the id
            // belonging to it.
            requests_.app_data_id = request.request_id;
            requests_.app_data = true;
        }
    } else {
        std::printf("Topic '%s' not subscribed\n", topic.c_str());
    }
    std::printf("EXITING PerformOnMessageAction\n");
}

// The sampling loop tests no stop flag, so a stop comes through here and not by Run returning.
void TamselService::HandleSignal(int signal_number) {
    std::printf("ENTERING\n");
    FileLogger("SigHandler call back function called");
    gw::iosvc::EndOnSignal(signal_number, vFileLogger, "Tamsel: SIGINT", "Tamsel: SIGTERM");
    std::printf("EXITING\n");
}

// The functions set here capture nothing, so they stay usable after this call has returned.
void TamselService::AdjustFace(DaemonFace* face) {
    face->program = ProgramName::kArgv0;
    face->instance_texts = [](const std::string& program) {
        return BannerInstanceTexts(program, "TamselApp");
    };
    face->error_status = 255;
    face->on_not_daemon = [] { std::printf("Exiting Context\n"); };
    face->on_signals_started = [] {
        std::printf("signal function set SIGINT success\n");
        std::printf("signal function set SIGTERM set success\n");
    };
}

void TamselService::Prepare() {
    std::printf("ENTERING TamselMain\n");
    // Has to be done before Run, whose configuration warnings already go to the log.
    SetUpTamselLog();
}

int TamselService::Run() {
    // Must come before ReadConfig: a reader leaves its fields alone when its file cannot be read,
    // and they then hold the defaults set here.
    InitializeGlobalVariables();
    ReadConfig(config_);
    // CheckConfig also bounds counts in config_, so it has to run before the loop uses them as
    // array limits.
    for (const std::string& line : CheckConfig(config_)) {
        std::printf("Warning: %s\n", line.c_str());
        FileLogger(line);
    }
    // The pause of the sampling loop in use. A normal pass at 0 (or a
    // missing key or file) would sample without a pause and flood the
    // output. A burst pause of 0 is burst reads without a pause (each read
    // takes the converter's settling time; a step that reads nothing pauses
    // at the floor, see BurstStep); only a missing one takes the floor.
    const bool burst = config_.ui8_BurstMode == 1;
    if (!burst || !config_.burst_pause_read) {
        // A reference, so the settled pause goes straight into config_, where NormalPass or
        // BurstStep reads it.
        uint32_t& pause =
            burst ? config_.ui32_BurstIOReadProcessInterval : config_.ui32_IOReadProcessInterval;
        // LoopPause is given a signed number, so larger settings are capped first: 3000000000
        // becomes 2147483647 instead of turning negative.
        pause = static_cast<uint32_t>(gw::LoopPause(
            "Tamsel", burst ? "BurstIOReadProcessInterval" : "IOReadProcessInterval",
            kGenericConfigFile, static_cast<int32_t>(std::min<uint32_t>(pause, INT32_MAX)),
            gw::kLoopPauseFloorMs, "ms"));
    }
    Sensor_Publish_Handler();
    std::printf("EXITING TamselMain\n");
    // Reached only when the client did not come up, since the sampling loop has no end.
    return start_failed_ ? 1 : 0;
}

}  // namespace gw::ai
