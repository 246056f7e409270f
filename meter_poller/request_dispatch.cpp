/*
 * Turns incoming MQTT messages into meter reads and writes. RequestHandler wraps
 * PerformOnMessageAction, which picks an action by topic and, for two of the topics, by the form
 * of the payload. The actions parse the text, check the line and meter it names, and then call
 * ReadMeter or WriteMeter. They share one atomic request id: multi, read and write requests store
 * theirs in it, and an alarm request, which carries none, borrows the last one stored.
 */
#include "meter_poller/request_dispatch.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "common/mqtt_helpers.h"
#include "common/time_utils.h"
#include "meter_poller/block_reads.h"
#include "meter_poller/meter_writes.h"
#include "meter_poller/pellmar_log.h"
#include "meter_poller/request_fields.h"
#include "records/alarm_packet.h"
#include "records/request_text.h"

namespace gw::meter {

namespace {

void RefuseRequest(const char* what, const std::string& reason) {
    std::string line = std::string(what) + " refused: " + reason;
    std::puts(line.c_str());
    WriteLogRotateLog(line);
}

// The line must already be known to be 1 or 2, because line - 1 indexes the port array. Meters are
// named by position from 1, not by their configured MeterID.
void ReadAllMeters(PollerIo& io, int32_t line, int32_t req_id) {
    const RS485PortConfig& port = io.params.RS485PortConfig[line - 1];
    std::printf("num_of_meters : %d\n", port.i32_NumberOfMeters);
    for (int32_t i = 0; i < port.i32_NumberOfMeters; ++i) {
        std::printf("sSendParams.MqttAppDataReqFields.i32_TempMeterID : %d\n", i);
        std::printf("sSendParams.MqttAppDataReqFields.i32_UniqueMeterID : %d\n", i);
        std::printf("sSendParams.MqttAppDataReqFields.i32_MeterID : %d\n", i + 1);
        std::printf("sSendParams.MqttAppDataReqFields.i32_InterfaceID : %d\n", line);
        MeterRequest request;
        request.record_type = kRecordMulti;
        request.req_id = req_id;
        request.line = line;
        request.meter = i + 1;
        ReadMeter(io, request);
    }
}

// The first `count` numbers of a request text, each whole (the one request
// text rule); std::nullopt when fewer are.
std::optional<std::vector<int32_t>> RequestNumbers(const std::string& payload, size_t count) {
    std::vector<int32_t> numbers = records::ReadRequestText(payload, count).numbers;
    // A short list is never handed out, so callers may index 0 to count - 1 without a further
    // check.
    if (numbers.size() < count)
        return std::nullopt;
    return numbers;
}

void MultiRequest(PollerIo& io, const std::string& payload, std::atomic<int32_t>& last_req_id) {
    const std::vector<int32_t> read = records::ReadRequestText(payload, 3).numbers;
    // A text without a leading number, or with another app id, is passed over without a refusal in
    // the log. Only a request that does carry this app id is worth reporting when the rest is
    // incomplete.
    if (read.empty() || read[0] != records::kAppIdRS485)
        return;
    if (read.size() < 3) {
        RefuseRequest("AppDataMultiReq",
                      "the request id and the line must follow the app id as whole numbers");
        return;
    }
    const int32_t app_id = read[0];
    const int32_t req_id = read[1];
    const int32_t line = read[2];
    // Stored before the line is checked, so a request refused for its line still leaves its id for
    // a later alarm record.
    last_req_id = req_id;
    std::printf("\n ******************** App ID = %d ******************** \n", app_id);
    std::printf("\n ******************** Req ID = %d ******************** \n", req_id);
    std::printf("\n ******************** Interface ID = %d ******************** \n", line);
    if (line != 1 && line != 2) {
        RefuseRequest("AppDataMultiReq", "line " + std::to_string(line) + " is neither 1 nor 2");
        return;
    }
    ReadAllMeters(io, line, req_id);
}

void ReadRequest(PollerIo& io, const std::string& payload, std::atomic<int32_t>& last_req_id) {
    // "<,12,reqid,line,meter,>": the meter is the configured MeterID.
    const std::optional<std::vector<int32_t>> numbers = RequestNumbers(payload, 4);
    if (!numbers) {
        RefuseRequest("Read request", "four whole numbers must follow the start mark");
        return;
    }
    const int32_t req_id = (*numbers)[1];
    const int32_t line = (*numbers)[2];
    const int32_t meter_id = (*numbers)[3];
    last_req_id = req_id;
    std::printf("sSendParams.MqttAppDataReqFields.i32_InterfaceID : %d\n", line);
    if (line != 1 && line != 2) {
        RefuseRequest("Read request", "line " + std::to_string(line) + " is neither 1 nor 2");
        return;
    }
    const RS485PortConfig& port = io.params.RS485PortConfig[line - 1];
    // Turns the configured MeterID into a position: with MeterIDs 5 and 9, a request for 9 matches
    // at c = 1 and reads meter 2. The loop goes on after a match, so meters sharing an id are each
    // read; when none matches, nothing is read and no refusal is logged.
    for (int32_t c = 0; c < port.i32_NumberOfMeters; ++c) {
        std::printf("Checking for next block ");
        if (port.Meters[c].MeterID != meter_id)
            continue;
        std::printf(
            "sSendParams.MqttAppDataReqFields.i32_MeterID inside PerformOnMessageAction : %d\n",
            c + 1);
        MeterRequest request;
        request.record_type = kRecordInternal;
        request.req_id = req_id;
        request.line = line;
        request.meter = c + 1;
        ReadMeter(io, request);
        // Five times the main loop's wait, so 100 gives 500 ms after each meter read. The test
        // matters because a negative setting would turn into an enormous unsigned pause.
        const int32_t wait = io.params.MqttTopics.i32_MainLoopWaitIntervalInMilliSec;
        if (wait > 0)
            SleepInMilliSecond(5u * static_cast<uint32_t>(wait));
    }
}

void WriteRequestAction(PollerIo& io, const std::string& payload, bool retain,
                        std::atomic<int32_t>& req_id) {
    // A retained write would be replayed to the field on every reconnection.
    if (retain) {
        RefuseRequest("Write request", "retained message");
        return;
    }
    WriteRequest request;
    // An empty reason means accepted, and only then is `request` complete; nothing may be taken
    // from it before this check.
    const std::string reason = ParseWriteRequest(io.params, payload, request);
    if (!reason.empty()) {
        RefuseRequest("Write request", reason);
        return;
    }
    // Unlike the read requests, a write leaves its id only after the whole text has passed its
    // checks.
    req_id = request.req_id;
    std::printf("\n ******************** Req ID = %d ******************** \n", request.req_id);
    std::printf("\n ******************** COMMAND = %s ******************** \n",
                ShownReceived(request.command).c_str());
    std::printf("\n ******************** Interface ID = %d ******************** \n", request.line);
    std::printf("\n ******************** Meter ID = %d ******************** \n", request.meter);
    std::printf("\n ******************** FunctionCode = %d ******************** \n",
                request.function_code);
    std::printf("\n ******************** Start Register = %d ******************** \n",
                request.start_register);
    std::printf("\n ******************** Number Of Registers = %d ******************** \n",
                request.count);
    for (size_t i = 0; i < request.values.size(); ++i) {
        std::printf("\n ******************** DataForMode2[%zu] = %X ******************** \n", i,
                    static_cast<unsigned>(request.values[i]));
    }
    std::puts("Before WriteMeter");
    // The result is only printed. 0 does not prove that the meter changed, since function codes 5
    // and 6 with a count other than 1 also give 0 and write nothing.
    const int result = WriteMeter(io, request);
    std::printf("After WriteMeter reswrite : %d \n", result);
    std::printf("gui8_ExternalReqEMeterFlag: %d\n", 1);
}

// Reads one meter again for an alarm record. The id arrives as a copy, so this request leaves the
// shared one unchanged, and the meter number is a position on the line, not a MeterID.
void AlarmRequest(PollerIo& io, const std::string& payload, int32_t req_id) {
    // The alarm pass's own ModbusAlarmPacket: its marks are whatever the
    // configuration holds, so only the four numbers are read.
    const std::optional<records::ModbusAlarmPacket> packet =
        records::ReadModbusAlarmPacket(payload);
    if (!packet) {
        RefuseRequest("AppDataMultiReqAlarm", "four whole numbers must follow the start mark");
        return;
    }
    const int32_t meter = packet->meter;
    const int32_t line = packet->line;
    // What the numbers name is checked before any arithmetic on them.
    if (line != 1 && line != 2) {
        RefuseRequest("AppDataMultiReqAlarm",
                      "line " + std::to_string(line) + " is neither 1 nor 2");
        return;
    }
    const RS485PortConfig& port = io.params.RS485PortConfig[line - 1];
    // Meters[meter - 1] is used below, so on a line of three meters 1 to 3 pass while 0 and 4 are
    // refused.
    if (meter < 1 || meter > port.i32_NumberOfMeters) {
        RefuseRequest(
            "AppDataMultiReqAlarm",
            "meter " + std::to_string(meter) + " is not a meter of line " + std::to_string(line));
        return;
    }
    std::printf("sSendParams.MqttAppDataReqFields.i32_MeterID : %d\n", meter);
    std::printf("sSendParams.MqttAppDataReqFields.i32_UniqueMeterID : %d\n", meter - 1);
    std::printf("sSendParams.MqttAppDataReqFields.i32_InterfaceID : %d\n", line);
    std::printf("sSendParams.MqttAppDataReqFields.i32_AlarmStatus : %u\n", packet->alarm_status);
    std::printf("sSendParams.MqttAppDataReqFields.i32_EventStatus : %u\n", packet->event_status);
    if (line == 1) {
        std::printf("sSendParams.RS485PortConfig[0].NumOfBlocksPerMeterInterface1[%d] : %d\n",
                    meter - 1, port.Meters[meter - 1].NumOfBlocks);
    }
    MeterRequest request;
    request.record_type = kRecordAlarm;
    request.req_id = req_id;  // the id of the request served before
    request.line = line;
    request.meter = meter;
    request.alarm_status = static_cast<int32_t>(packet->alarm_status);
    request.event_status = static_cast<int32_t>(packet->event_status);
    ReadMeter(io, request);
}

}  // namespace

// Prints the message, then acts on it by topic; a topic that matches no slot is only printed. The
// retain flag is weighed for writes alone, so a retained read request is still served.
void PerformOnMessageAction(PollerIo& io, const IncomingMessage& message,
                            std::atomic<int32_t>& req_id) {
    PrintMessageArrived(ShownReceived(message.topic), ShownReceived(message.payload),
                        message.payload.size());
    std::printf("retain = <%d>\n", message.retain ? 1 : 0);
    const MqttTopics& topics = io.params.MqttTopics;
    std::printf("sSendParams.MqttTopics.i8_PellmarSubTopics[0] : %s\n",
                topics.i8_PellmarSubTopics[0].c_str());
    const std::string& topic = message.topic;
    // An empty slot matches nothing, so a topic left out of the configuration cannot be triggered
    // by a message with an empty topic.
    auto is = [&](int n) {
        return !topics.i8_PellmarSubTopics[n].empty() && topic == topics.i8_PellmarSubTopics[n];
    };
    // The main loop's own-timer read needs DisableVendrik to be 1, so the two never both apply,
    // and any other value turns both off. This test stands outside the chain below: a text
    // configured in slot 0 and in a later slot would start both actions.
    if (is(0) && io.params.FixedPacketConfig.DisableVendrik == 0) {
        std::puts("IOCard1/K736/E/AppDataMultiReq received");
        MultiRequest(io, message.payload, req_id);
    }
    // Either request topic carries both requests: the form tells which.
    if (is(1)) {
        std::puts("IOCard1/K736/IREQ/EnergyMeterDataRequest received");
        // Here a payload not in write form goes to ReadRequest, while on topic 2 one not in read
        // form goes to WriteRequestAction, so the topic decides who handles a malformed text.
        if (IsWriteRequestForm(message.payload))
            WriteRequestAction(io, message.payload, message.retain, req_id);
        else
            ReadRequest(io, message.payload, req_id);
    } else if (is(2)) {
        std::puts("IOCard1/K736/EREQ/EnergyMeterDataRequest received");
        if (IsReadRequestForm(message.payload))
            ReadRequest(io, message.payload, req_id);
        else
            WriteRequestAction(io, message.payload, message.retain, req_id);
    } else if (is(3)) {
        std::puts("IOCard1/K736/E/AppDataMultiReqAlarm received");
        AlarmRequest(io, message.payload, req_id.load());
    }
}

// The handler keeps references only, so io and req_id must outlive the worker that holds it; the
// daemon makes all three static.
MessageWorker::Handler RequestHandler(PollerIo& io, std::atomic<int32_t>& req_id) {
    return [&io, &req_id](const IncomingMessage& message) {
        // Keeps a standard exception raised by one request from leaving the handler, so the
        // requests after it can still be served.
        try {
            PerformOnMessageAction(io, message, req_id);
        } catch (const std::exception& e) {
            std::printf("Request not handled: %s\n", e.what());
        }
    };
}

}  // namespace gw::meter
