/*
 * Runs the digital input service: a loop reads the pins, conditions and filters the levels,
 * publishes an event for each change and then answers the requests that have come in. Prepare must
 * come before Run, because it loads the configuration on which the pin tables, the log and the
 * loop depend. The message handler only notes data requests under requests_mutex_, and the next
 * pass answers them from the loop's own tables; relay commands go to the worker instead. Changes
 * are measured against old_, the filtered states of the previous pass, which the status file helps
 * to rebuild after a restart.
 */
#include "dio_service/kestwin_service.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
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
#include "dio_service/dio_config.h"
#include "dio_service/dio_messages.h"
#include "dio_service/dio_records.h"
#include "io/gpio.h"
#include "records/control_data.h"
#include "records/request_text.h"

namespace gw::dio {

namespace {

// Limit for the copy of a record written to the log; the published text is not cut.
constexpr size_t kMaxLogMessage = 1023;

// A state byte as it is printed: a read character as it is; the byte value
// 8 of an input not in use (or any other byte below 10) as its digit, so that
// the output stays text; anything else as '?'.
char Shown(uint8_t state) {
    // The byte 0 and the character '0' both print as 0, so the output does not tell them apart.
    if (state >= 0x20 && state < 0x7F) {
        return static_cast<char>(state);
    }
    return state < 10 ? static_cast<char>('0' + state) : '?';
}

}  // namespace

KestwinService::KestwinService()
    : IoService({"Kestwin", "/tmp/Kestwin", "Kestwin", "", "Kestwin", "KestwinApp"}, vFileLogger,
                gw::iosvc::MessageThread::kNetwork),
      status_file_(kStatusFile) {
    client_params_.id_base = "MosqDorrin";
    client_params_.check_topic = "Kestwin";
    // Records at QoS 1: they wait at the broker for a restarting collector.
    client_params_.defaults = &kClientDefaultsIoRecords;
}

// Bounds every loop over the fixed tables; a configured 12 gives 8. It depends on config_, so it
// is meaningful only after ReadConfig.
int KestwinService::Count() const {
    return config_.ui16_NoOfInput < kMaxInputs ? config_.ui16_NoOfInput : kMaxInputs;
}

// Also resets config_, so it has to run before the configuration is read. The zero bytes put into
// old_ are not state characters; RestoreStatus replaces them before the first pass.
void KestwinService::InitializeGlobalVariables() {
    config_ = InputPubConfig();
    data_ = InputPubData();
    data_.ui8_Input.fill(1);
    {
        std::lock_guard<std::mutex> lock(requests_mutex_);
        // The message handler shares this record with the loop, hence the lock even for a reset.
        requests_ = PendingRequests();
    }
    read_failure_ = false;
    std::memset(old_, 0, sizeof(old_));
    for (FilterState& f : filters_) {
        f = FilterState();
    }
}

void KestwinService::CopyPinNumbers() {
    for (int i = 0; i < Count(); ++i) {
        input_pins_[i] = config_.Input[static_cast<size_t>(i)].ui8_InputPinNo;
        std::printf("gui8_InputPinNumbers[%d] = %u\n", i, input_pins_[i]);
    }
}

// Entries from Count() upwards are not written here, which is why HandleControlData checks the
// relay against Count() before it takes a pin.
void KestwinService::CopyDOPinNumbers() {
    for (int i = 0; i < Count(); ++i) {
        output_pins_[i] = config_.Input[static_cast<size_t>(i)].ui8_OutputPinNo;
        std::printf("gui8_OutputPinNumbers[%d] = %u\n", i, output_pins_[i]);
    }
}

// Pins that are already exported are accepted, so a second call after a failure goes on with the
// pins still missing instead of failing on those done before.
int KestwinService::InitGPIO() {
    for (int i = 0; i < Count(); ++i) {
        if (config_.Input[static_cast<size_t>(i)].ui8_InputEnable != 1) {
            continue;  // an input not in use has no pin of its own
        }
        if (gw::io::GPIO_EXPORT_VERIFY(input_pins_[i]) == 0) {
            std::printf("gui8_InputPinNumbers[%d] = %u Pin Already Exported\n", i, input_pins_[i]);
        } else if (gw::io::GPIO_EXPORT(input_pins_[i]) != 0) {
            std::printf("Error in exporting gui8_InputPinNumbers[%d] = %u\n", i, input_pins_[i]);
            return -1;
        }
    }
    return 0;
}

// Gives raw levels, with '0' standing in for an input not in use. It stops at the first failing
// pin: the entries before it are already new, that entry and the later ones keep what the caller
// put there. Callers therefore prefill their tables.
int KestwinService::ReadInputs(uint8_t* table) {
    for (int i = 0; i < Count(); ++i) {
        if (config_.Input[static_cast<size_t>(i)].ui8_InputEnable != 1) {
            table[i] = '0';
            continue;
        }
        // Read into a byte of its own: on a failure the table keeps what it
        // held.
        uint8_t level = '?';
        if (gw::io::READ_ALL_GPIO_DIGITAL_IN(&level, &input_pins_[i], 1) != 0) {
            return -1;
        }
        table[i] = level;
    }
    return 0;
}

// `line` is used as a printf format and must hold exactly one %s. The levels written are raw ones,
// before inversion, masking and filtering.
void KestwinService::WriteStatus(const uint8_t* raw, const char* line) {
    if (status_file_.Write(raw, Count())) {
        std::printf(line, StatusText(raw, Count()).c_str());
    }
}

void KestwinService::RestoreStatus() {
    for (uint8_t& state : old_) {
        // Every entry gets a valid state character first, so the comparison in the first pass has
        // a defined old state even when nothing was saved.
        state = '0';
    }
    const std::optional<std::string> saved = status_file_.Read();
    if (!saved) {
        // Absent, empty or unreadable: the first successful read writes it.
        first_time_status_update_ = true;
        return;
    }
    first_time_status_update_ = false;
    std::printf("savedDIStatus: %s\n", saved->c_str());
    // The configuration is passed along because the file holds raw levels while old_ holds
    // conditioned ones; it must have been read by now.
    RestoreOldStates(*saved, config_, old_);
    for (int i = 0; i < Count(); ++i) {
        std::printf("gui8_OInput on bootup [%d]: %u\n", i, old_[i]);
    }
}

int KestwinService::Publish(const std::string& topic, const std::string& text, bool with_nul) {
    std::string payload = text;
    if (with_nul) {
        // The zero byte becomes part of the string and so counts in the payload length; a receiver
        // of these records gets one byte more than the visible text.
        payload.push_back('\0');
    }
    return gw::iosvc::Mosquitto_Publish(&client_, client_params_, topic, payload);
}

// Answers an application data request. It runs after the filter step of the pass, so old_ already
// holds this pass's filtered states, and the read time is the one Pass has just set.
void KestwinService::PublishRecord(uint32_t request_id) {
    data_.ui8_SrcId = config_.FixedPacket.DeviceID;
    data_.ui8_RecordType = 0;
    data_.ui8_TxStatus = 0;
    std::printf("=====Publishing Periodic Data to Mosquitto Broker====\n");
    std::printf("Packing record type as periodic\n");
    const bool latch = config_.Generic.i32_HoldPrevState == 1;
    if (latch) {
        // The latch upkeep changes data_ and has to come before the values are taken for the
        // record.
        MaintainAlarmLatches(data_, Count(), config_.Generic.i32_ClearPrevStatesBasedOnHTTPRequest,
                             config_.Generic.i32_ClearPrevStatesBasedOnFTPRequest);
    }
    const std::string values =
        DigitalRecordValues(data_, old_, Count(), latch, read_failure_.load());
    const std::string text = BuildDIRecord(config_.FixedPacket, data_.ui8_SrcId, 0, request_id,
                                           values, data_.ui8_ReadTimeStamp);
    // The printed length is one more than the text because it includes the terminating zero byte
    // that is sent with it.
    std::printf("Length = %zu\n%s\n", text.size() + 1, text.c_str());
    FileLogger(("Message : " + text).substr(0, kMaxLogMessage));
    Publish(config_.Topics.i8_PeriodicPublishTopic, text, true);
}

// Sends the states of all inputs after a change. The values come from current_, the conditioned
// and masked states before filtering, so an input still waiting in its filter already shows its
// new level here.
void KestwinService::PublishAlarmRecord(int32_t request_id) {
    data_.ui8_ReadTimeStamp = NowDayFirst(StampLines::kPrinted);
    const std::string values = JoinValues(current_, Count(), read_failure_.load());
    const bool duplicate = IsDuplicateEventRecord(data_, data_.ui8_ReadTimeStamp, values);
    if (duplicate) {
        std::printf("Duplicate Alarm\n");
        // Takes back the caller's increment, so no number is lost on a record that is not sent. If
        // two inputs change in one pass under the same time stamp, the first record goes out as
        // 1000, the second raises the id to 1001, is found to be a duplicate and returns it to
        // 1000.
        data_.i32_Alarm_ReqID -= 1;
    }
    std::printf("Packing record type as Alarm\n");
    data_.ui8_RecordType = 2;
    const std::string text = BuildDIRecord(config_.FixedPacket, config_.FixedPacket.DeviceID, 2,
                                           request_id, values, data_.ui8_ReadTimeStamp);
    if (!duplicate) {
        Publish(config_.Topics.i8_DIEventCompleteRecordPublishTopic, text, true);
    }
    // These two fields are what the next duplicate test compares with, so they are stored only
    // after this record's own test.
    data_.ui8_ReadTimeStamp_old = data_.ui8_ReadTimeStamp;
    data_.ui8_ValuesField_old = values;
}

void KestwinService::PublishDIEvent(const records::IoEvent& event) {
    Publish(config_.Topics.i8_DIEventPublishTopic, records::WriteIoEvent(event), true);
}

// The reply echoes the request: input 2 with id 49 gives the names DI2 and REQ49. The input number
// is not checked here; RequestStatus answers 8 for one outside the configured range.
void KestwinService::PublishDIRequest(bool external, int32_t di_number, int32_t request_id) {
    DIEventPubData reply;
    reply.ui8_SrcId = config_.FixedPacket.DeviceID;
    reply.ui8_InputType = "REQ" + std::to_string(request_id);
    reply.ui8_InputName = "DI" + std::to_string(di_number);
    reply.ui8_Value =
        RequestStatus(data_, di_number, Count(), config_.Generic.i32_HoldPrevState == 1);
    // The time of the pass's read, not of the reply; Pass sets it before it answers requests.
    reply.i8_TimeStamp = data_.ui8_ReadTimeStamp;
    const std::string& topic = external ? config_.Topics.i8_ExternalRequestReplyTopic
                                        : config_.Topics.i8_InternalRequestReplyTopic;
    if (topic.empty()) {
        std::printf("No %s request reply topic configured: reply for DI%d not published\n",
                    external ? "external" : "internal", di_number);
        return;
    }
    Publish(topic, BuildDIRequestReply(reply), false);
}

// Compares filtered_ with old_ and leaves old_ alone, so the caller must copy filtered_ over
// afterwards or the same change would be reported again in the next pass. The result is 1 when at
// least one input went into alarm; closings alone give 0.
int KestwinService::FindDIAlarmTypeAndProcessAlarm() {
    int result = 0;
    uint8_t after[kMaxInputs];
    std::memset(after, '0', sizeof(after));
    for (int i = 0; i < Count(); ++i) {
        const InputConfig& input = config_.Input[static_cast<size_t>(i)];
        std::printf("DI-%d  AInput = %c, OInput = %c\n", i + 1, Shown(filtered_[i]),
                    Shown(old_[i]));
        // The enable test matters for an unused input: its byte kUnusedInput differs from a
        // restored '0', yet it must not raise an event. Its state is recorded like an unchanged
        // one.
        if (filtered_[i] == old_[i] || input.ui8_InputEnable != 1) {
            InputStateRecord& record = data_.InputState[static_cast<size_t>(i)];
            record.ui8_Value = filtered_[i];
            record.i32_Valid = 1;
            record.i8_TimeStamp = NowDayFirst();
            continue;
        }
        std::printf("DI-%d , AInput DI State is changed from Old DI state\n", i + 1);
        InputAlarmPubData& latch = data_.InputAlarm[static_cast<size_t>(i)];
        switch (ClassifyChange(input, filtered_[i])) {
            case ChangeKind::kAlarmOpen:
                std::printf("INPUT-%d Alarm is Open\n", i + 1);
                data_.ui8_Input[static_cast<size_t>(i)] = 0;
                latch.i32_FirstTimeSetAlarmFlag[0] = 1;
                latch.i32_FirstTimeSetAlarmFlag[1] = 1;
                latch.i32_SetAlarmFlag = 1;
                // The state is held in the latch so that it can still be reported in latch mode
                // after the input has moved back.
                latch.ui8_SetAlarmDataBuffer = filtered_[i];
                latch.i8_SetAlarmTimeStamp = NowDayFirst(StampLines::kPrinted);
                result = 1;
                break;
            case ChangeKind::kAlarmClosed:
                std::printf("INPUT-%d Alarm is Closed\n", i + 1);
                data_.ui8_Input[static_cast<size_t>(i)] = 1;
                latch.i32_FirstTimeResetAlarmFlag[0] = 1;
                latch.i32_FirstTimeResetAlarmFlag[1] = 1;
                latch.i32_ResetAlarmFlag = 1;
                latch.ui8_ResetAlarmDataBuffer = filtered_[i];
                latch.i8_ResetAlarmTimeStamp = NowDayFirst(StampLines::kPrinted);
                break;
            case ChangeKind::kNone:
                break;
        }
        records::IoEvent event;
        event.kind = records::IoEventKind::kDigital;
        event.time_stamp = NowDayFirst(StampLines::kPrinted);
        event.source_id = config_.FixedPacket.DeviceID;
        // Inputs are numbered from 1 in messages and from 0 in the tables.
        event.number = static_cast<uint32_t>(i + 1);
        event.value = std::string(1, ValueChar(filtered_[i]));
        // The pins are read again into a separate table, so that the status file gets the levels
        // after the event while raw_ and current_ stay as the pass took them.
        if (ReadInputs(after) == 0) {
            std::printf("Success: Digital Inputs[1-2-3-4] read Successfully after Event\n");
            for (int k = 0; k < Count(); ++k) {
                std::printf("DI[%d] = %c\n", k + 1, Shown(after[k]));
            }
        }
        WriteStatus(after, "i8_DIStatusValues : %s\n");
        PublishDIEvent(event);
        // The counter starts at 999, so the first event record carries 1000. It is raised before
        // the call because PublishAlarmRecord lowers it again for a duplicate.
        data_.i32_Alarm_ReqID += 1;
        std::printf("i32_Alarm_ReqID sent = %d\n", data_.i32_Alarm_ReqID);
        std::printf(
            "###########################Publishing DIO Event Record with all DI "
            "values############################\n");
        PublishAlarmRecord(data_.i32_Alarm_ReqID);
    }
    return result;
}

// One round of the loop, in a fixed order: read, condition, mark unused inputs, set the ignore
// flags, mask, filter, report changes, keep the states, answer requests. Requests are answered
// after a failed read too.
void KestwinService::Pass() {
    std::memset(current_, 0, sizeof(current_));
    std::memset(filtered_, 0, sizeof(filtered_));
    const uint32_t interval = loop_pause_ms_;
    if (ReadInputs(raw_) == 0) {
        std::printf("Success: Digital Inputs[1-2-3-4] read Successfully\n");
        read_failure_ = false;
        for (int i = 0; i < Count(); ++i) {
            current_[i] = ConditionRaw(config_.Input[static_cast<size_t>(i)], raw_[i]);
        }
        // exchange reads and clears the flag in one step, so a request for a rewrite that is
        // raised meanwhile is not lost.
        if (first_time_status_update_.exchange(false)) {
            std::printf("DI Status file doesn't exists. Update Status in file.\n");
            WriteStatus(raw_, "i8_DIStatusValues : %s\n");
        }
        // The pause lies between the read and its evaluation, so the clock values used below are
        // taken after it, while the levels are from before it.
        if (interval != 0) {
            SleepInMilliSecond(interval);
        }
        for (int i = 0; i < Count(); ++i) {
            if (config_.Input[static_cast<size_t>(i)].ui8_InputEnable == 0) {
                std::printf("DI-%d Configured As Not Used\n", i + 1);
                // Has to follow the conditioning loop, which works on the '0' that ReadInputs
                // reports for an unused input, and would otherwise leave it looking like a real
                // state.
                current_[i] = kUnusedInput;
                data_.ui8_Input[static_cast<size_t>(i)] = kUnusedInput;
            }
        }
        const time_t now = time(nullptr);
        struct tm local;
        if (now != static_cast<time_t>(-1) && localtime_r(&now, &local) != nullptr) {
            SetDayDependentInputIgnoreFlag(config_, local);
            std::printf("SUCCESS: SetDayDependentInputIgnoreFlag\n");
            SetTimeDependentInputIgnoreFlag(config_, local);
        } else {
            std::fprintf(stderr, "Error : localtime\n");
            std::printf("FAILURE: SetDayDependentInputIgnoreFlag\n");
        }
        // Runs even when the local time could not be had; the day and time flags then keep their
        // values from an earlier pass.
        SetActualInputIgnoreFlag(config_);
        MaskInputValue(config_, current_);
        // The filter writes only the entries it holds back or releases, so the others must already
        // contain the current state.
        std::memcpy(filtered_, current_, sizeof(filtered_));
        InputFilterProcess(config_, current_, old_, filtered_, filters_, ReadMonotonic);
        if (FindDIAlarmTypeAndProcessAlarm() == 1) {
            data_.ui8_RecordType = 2;
            std::printf("FindDIAlarmType : InputPubData.ui8_RecordType = %d\n",
                        data_.ui8_RecordType);
        }
        // A change held back by the filter is not in filtered_, so it does not reach old_ either
        // and is still seen as a change in the next pass.
        std::memcpy(old_, filtered_, sizeof(old_));
    } else if (ReadInputs(current_) != 0) {
        // Reached only when a second read, tried right after the first, has failed as well.
        // Records built from now on carry '9' for every value until a first read succeeds again.
        read_failure_ = true;
        if (interval != 0) {
            SleepInMilliSecond(interval);
        }
    }

    // Set on each pass, whether the read worked or not, and used by the replies below.
    data_.ui8_ReadTimeStamp = NowDayFirst(StampLines::kPrinted);
    std::printf("Current System TimeStamp = %s\n", data_.ui8_ReadTimeStamp.c_str());

    PendingRequests pending;
    {
        // Taken and lowered at once: a request that arrives while this pass
        // answers is answered by the next one.
        std::lock_guard<std::mutex> lock(requests_mutex_);
        pending = requests_;
        requests_.app_data = requests_.external = requests_.internal = false;
    }
    if (pending.app_data) {
        data_.ui32_AppDataReqId = pending.app_data_id;
        PublishRecord(pending.app_data_id);
    }
    if (pending.external) {
        PublishDIRequest(true, pending.external_di, pending.external_id);
    }
    if (pending.internal) {
        PublishDIRequest(false, pending.internal_di, pending.internal_id);
    }
}

// Returns only when start-up fails; otherwise the loop at the end runs until the process is ended.
void KestwinService::DI_Read_Publish_Handler() {
    if (BringUpClient(gw::iosvc::FirstTopics(config_.Topics.i8_SubscribeTopics,
                                             config_.Topics.ui16_NumofSubscribeTopics)) != 0) {
        std::printf("Failure: Mosquitto_Initialization, So returning from Main thread\n");
        return;
    }
    std::printf("Sucesss: Mosquitto_Initialization\n");
    // The second call is the single retry; it is made only if the first one fails.
    if (InitGPIO() != 0 && InitGPIO() != 0) {
        std::printf("Retry Count Over \n");
        FileLogger("Error in Reading DI: Retry Count Over: Returning From DI_Publish_Handler");
        start_failed_ = true;
        return;
    }
    for (int i = 0; i < Count(); ++i) {
        std::printf("In DI_Read_Publish_Handler gui8_OInput : %c\n", Shown(old_[i]));
    }
    while (true) {
        Pass();
    }
}

// Does no pin access and sends no replies: it files a request for the next pass or hands the
// message to the worker. The topic must be among the configured ones, otherwise the message is
// only printed.
void KestwinService::PerformOnMessageAction(const std::string& topic, const std::string& payload) {
    const std::string text = BoundedPayload(payload);
    PrintMessageArrived(topic, gw::VisibleText(text), payload.size());
    std::printf("parsed i8_topic = <%s>\n", topic.c_str());
    for (int k = 0; k < config_.Topics.ui16_NumofSubscribeTopics; ++k) {
        if (config_.Topics.i8_SubscribeTopics[static_cast<size_t>(k)] != topic) {
            continue;
        }
        const TopicKind kind = ClassifyTopic(topic);
        if (kind == TopicKind::kControl) {
            PassToWorker(topic, payload);
            continue;
        }
        if (kind == TopicKind::kExternalRequest || kind == TopicKind::kInternalRequest) {
            const bool external = kind == TopicKind::kExternalRequest;
            // The same request topics also carry relay commands, so the payload has to be checked
            // before its numbers are read as an input request.
            if (IsDoControlMessage(payload)) {
                // The command processor's DO command: a relay switching.
                PassToWorker(topic, payload);
                return;
            }
            const std::vector<int32_t> numbers = records::RequestNumbers(text, 3);
            std::lock_guard<std::mutex> lock(requests_mutex_);
            // Each direction has a single slot, so a request that arrives before the next pass
            // replaces the one waiting there.
            int32_t& di = external ? requests_.external_di : requests_.internal_di;
            int32_t& id = external ? requests_.external_id : requests_.internal_id;
            // A request without a third number is answered with id 0, not with the id of an
            // earlier one. Numbers 1, 2, 49 ask for input 2 with id 49.
            id = 0;
            if (numbers.size() >= 2) {
                di = numbers[1];
            }
            if (numbers.size() >= 3) {
                id = numbers[2];
            }
            std::printf("reqid : %d\n", id);
            std::printf(external ? "DI External Request payload : %s\n"
                                 : "DI Internal Request payload : %s\n",
                        gw::VisibleText(text).c_str());
            (external ? requests_.external : requests_.internal) = true;
            return;
        }
        if (kind == TopicKind::kAppDataRequest) {
            const gw::iosvc::AppDataRequest request =
                gw::iosvc::ShowAppDataRequest(text, records::RequestNumbers(text, 2));
            // Requests for other applications can arrive on this topic and must not trigger a
            // digital record.
            if (request.app_id == records::kAppIdDIO) {
                std::lock_guard<std::mutex> lock(requests_mutex_);
                requests_.app_data_id = static_cast<uint32_t>(request.request_id);
                requests_.app_data = true;
            } else {
                std::printf("Invalid Application ID\n");
            }
            return;
        }
        std::printf("Topic '%s' not subscribed\n", topic.c_str());
        return;
    }
}

void KestwinService::HandleOnWorker(const std::string& /*topic*/, const std::string& payload) {
    HandleControlData(payload);
}

// Switches a relay if the message allows it, then reads the inputs back and saves them. The read
// and the save happen for a rejected message as well. The levels go into a local table, so the
// loop's tables are not touched.
void KestwinService::HandleControlData(const std::string& payload) {
    const std::string text = BoundedPayload(payload);
    std::printf("parsed payload = <%s>\n", gw::VisibleText(text).c_str());
    const std::optional<records::ControlData> read = records::ReadControlData(text);
    const bool parsed = read.has_value();
    // An unreadable message leaves default values here for the printout; `parsed` keeps them from
    // switching anything.
    const records::ControlData msg = read.value_or(records::ControlData{});
    std::printf("## ControlDataMsg.ui8_RelayNumber ## = <%d>\n", msg.number);
    std::printf("## ControlDataMsg.ui8_RelayWriteValue ## = <%d>\n", msg.digital_value);
    const int32_t relay = msg.number;
    const int32_t value = msg.digital_value;
    if (parsed && msg.io_type != records::kControlDigitalOutput) {
        // Only a digital-output message drives a relay; another io type on
        // this topic is not a switching, whatever its relay and value say.
        std::printf("ControlData io type %d is not the digital output type %d: no relay switched\n",
                    msg.io_type, records::kControlDigitalOutput);
    } else if (parsed && relay >= 1 && relay <= kMaxInputs && (value == 0 || value == 1) &&
               config_.Input[static_cast<size_t>(relay - 1)].ui8_DIOMode == 1) {
        // Relays count from 1, so relay 3 uses output_pins_[2]. A relay within the table but above
        // the configured number gets pin 0 and is refused below.
        const uint32_t pin = relay <= Count() ? output_pins_[relay - 1] : 0;
        if (pin == 0) {
            // No output pin configured for this relay: never switch GPIO 0.
            std::printf("Failure: Fail to Turn ON/OFF DO\n");
        } else if (gw::io::GPIO_WRITE(pin, value == 1 ? '1' : '0') == 0) {
            std::printf("Success: Turned ON/OFF  DO\n");
        } else {
            std::printf("Failure: Fail to Turn ON/OFF DO\n");
        }
    }
    uint8_t levels[kMaxInputs];
    std::memset(levels, '0', sizeof(levels));
    if (ReadInputs(levels) != 0) {
        return;
    }
    std::printf("After changing DO values \n Success: Digital Inputs[1-2-3-4] read Successfully\n");
    for (int i = 0; i < Count(); ++i) {
        std::printf("DI[%d] = %c\n", i, Shown(levels[i]));
    }
    WriteStatus(levels, "i8_DIStatusValues after change : %s\n");
    // Makes the next successful pass write the status file again from its own reading.
    first_time_status_update_ = true;
}

void KestwinService::HandleSignal(int signal_number) {
    gw::iosvc::EndOnSignal(signal_number, vFileLogger, "Kestwin: Received SIGINT",
                           "Kestwin: Received SIGTERM ", [this] {
                               for (int i = 0; i < Count(); ++i) {
                                   // The same condition as in InitGPIO, so only pins of inputs in
                                   // use are given back.
                                   if (config_.Input[static_cast<size_t>(i)].ui8_InputEnable == 1) {
                                       gw::io::GPIO_UNEXPORT(input_pins_[i]);
                                   }
                               }
                           });
}

// The order matters: the reset would wipe a configuration already read, the pin tables and the
// pause are taken from that configuration, and the log directory has to exist before the log file
// is set up.
void KestwinService::Prepare() {
    InitializeGlobalVariables();
    ReadConfig(config_);
    // The configured interval is unsigned, so it is capped first; a value above INT32_MAX would
    // otherwise not fit the signed parameter.
    loop_pause_ms_ = static_cast<uint32_t>(
        gw::LoopPause("Kestwin", "InputReadProcessInterval", kGenericFile,
                      static_cast<int32_t>(std::min<uint32_t>(
                          config_.Generic.ui32_InputReadProcessInterval, INT32_MAX)),
                      gw::kLoopPauseFloorMs, "ms"));
    CopyPinNumbers();
    CopyDOPinNumbers();
    if (!config_.Generic.i8_LogFileDir.empty()) {
        MakeDirectories(config_.Generic.i8_LogFileDir);
    }
    SetUpDayFirstLogFile(gw::iosvc::LogFilePath(config_.Generic),
                         "/etc/logrotate.d/KestwinLogrotateConfig");
}

// The old states are restored before the loop, because its first pass already compares against
// them. The result is 1 when the pins could not be exported.
int KestwinService::Run() {
    RestoreStatus();
    DI_Read_Publish_Handler();
    return start_failed_ ? 1 : 0;
}

}  // namespace gw::dio
