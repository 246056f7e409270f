#include "http_forwarder/record_handler.h"

#include <cstdio>
#include <new>

#include "common/log.h"
#include "common/trace.h"
#include "forwarding/documents.h"
#include "forwarding/shared_utilities.h"
#include "records/db_packet.h"
#include "records/send_status.h"

namespace gw::http {

namespace {

const char* const kModule = "CurlClient";

const char* RepeatMessage(Source source) {
    switch (source) {
        case Source::kRS232:
            return "same RS232 HTTP record publishd by mosquitto broker";
        case Source::kSNMP:
            return "same SNMP HTTP record publishd by mosquitto broker";
        default:
            return "same HTTP record publishd by mosquitto broker";
    }
}

// Banner names of the acknowledgement lines.
const char* AckName(Source source) {
    return source == Source::kTemperature ? "Temperature" : SourceName(source);
}

// qv_mosquitto_publish: the acknowledgement of the source's current record.
int PublishSendStatus(QuenbyContext& context, const SourceSlot& slot) {
    const PublishData& data = context.publish;
    const int i = slot.publish_index;
    const std::string& topic = context.config.MosquittoClientcfg
                                   .HTTPSendPublishTopic[static_cast<size_t>(slot.ack_slot - 1)];
    printf("*************** %s send status to be published on %s ***************\n",
           AckName(slot.source), topic.c_str());
    records::SendStatus ack;
    ack.read_time = data.c8_HTTPRecordDataReadTime[i];
    ack.record_number = data.ui16_HTTPRecordNumber[i];
    ack.status = data.ui16_HTTPRecordDataSentStatus[i];
    ack.sent_time = data.c8_HTTPRecordDataSentTime[i];
    const std::string record = records::WriteSendStatus(ack);
    // The read time in it is the received text's.
    const std::string shown = ShownText(record);
    printf("%s\n", shown.c_str());
    if (slot.source != Source::kRS485) {
        FileLogger(topic);
        FileLogger(shown);
        printf("%s Data to be published to %s:\n%s\n\n", AckName(slot.source), topic.c_str(),
               shown.c_str());
    }
    // The terminating NUL travels as the last payload byte.
    std::string payload = record;
    payload.push_back('\0');
    if (!context.publish_ack || context.publish_ack(topic, payload) != 0) {
        printf("Failure: qv_mosquitto_client_publish\n");
        FileLogger("Failure: qv_mosquitto_client_publish");
        return -1;
    }
    printf("Success: qv_mosquitto_client_publish\n");
    FileLogger("Success: qv_mosquitto_client_publish");
    return 0;
}

// The document of the record, or false when it cannot be built.
bool BuildRecordDocument(const QuenbyContext& context, Source source, const RecordTokens& tokens,
                         const std::string& received, std::string* document) {
    const JsonConfig& json = context.config.JsonConfig;
    const bool as_json = json.ui32_DataFormatToSend == 1;
    try {
        *document = BuildDocument(source, tokens, received, json, context.config.RS485PortConfig);
    } catch (const std::bad_alloc&) {
        printf("%s record could not be built: out of memory\n", SourceName(source));
        FileLogger(std::string(SourceName(source)) + " record could not be built: out of memory");
        return false;
    }
    // Built from the received text: shown, never printed raw.
    const std::string shown = ShownText(*document);
    if (source == Source::kAIO && !as_json) {
        printf("AIO HTTPDataTobeSent : %s\n", shown.c_str());
    } else {
        printf("%s c8_PayloadTobeSent(%s) : %s\n", SourceName(source), as_json ? "JSON" : "CSV",
               shown.c_str());
    }
    if (as_json && source != Source::kRS485) {
        FileLogger(shown);
    }
    return true;
}

}  // namespace

const std::array<SourceSlot, 6>& SourceSlots() {
    static const std::array<SourceSlot, 6> slots = {{
        {Source::kRS485, 2, 1, 4},
        {Source::kRS232, 3, 2, 5},
        {Source::kDIO, 4, 3, 2},
        {Source::kTemperature, 5, 4, 3},
        {Source::kAIO, 6, 5, 1},
        {Source::kSNMP, 7, 6, 6},
    }};
    return slots;
}

int qv_handle_sub_data(QuenbyContext& context, const SourceSlot& slot, const std::string& payload) {
    TRACE_START(kModule);
    const JsonConfig& json = context.config.JsonConfig;
    printf("Inside qv_handle_sub_data\n");
    printf("MultiBlockEnable : %d, EnableCustomChar : %d\n", json.MultiBlockEnable,
           json.i8_EnableCustomChar);
    const std::string& received = payload;
    printf("Payload : %s\n", ShownText(received).c_str());

    ReadNetworkStatus(context.flags);
    const Source source = slot.source;
    if (source == Source::kDIO) {
        printf("Parsing DIO record.\n");
    } else if (source == Source::kTemperature) {
        printf("Parsing Temperature record.\n");
    } else if (source == Source::kAIO) {
        printf("Parsing AIO record.\n");
    }
    records::DbPacket packet;
    std::string why;
    if (!records::ReadDbPacket(received, records::kHttpDbPacketFields,
                               context.indexes.ui16_HTTPRecordIndex,
                               context.indexes.ui16_EmeterTimeStampIndex, &packet, &why)) {
        // Not a row the collector can have sent: there is no record to
        // deliver nor a number to acknowledge.
        const std::string line =
            std::string(SourceName(source)) + " DbPacket refused (" + why + "): not handled";
        printf("%s\n", line.c_str());
        FileLogger(line);
        TRACE_END(kModule);
        return 0;
    }
    const RecordTokens& tokens = packet.values;
    printf("Number of tokens : %zu\n", tokens.Count());

    PublishData& data = context.publish;
    const int i = slot.publish_index;
    data.ui16_HTTPRecordNumber[i] = packet.RecordNumber16();
    data.c8_HTTPRecordDataReadTime[i] = packet.read_time;
    data.ui16_HTTPRecordDataSentStatus[i] = 0;

    if (data.c8_HTTPRecordDataReadTime[i] == data.c8_HTTPRecordProcessedDataReadTime[i] &&
        data.ui16_HTTPRecordNumber[i] == data.ui16_HTTPProcessedRecordNumber[i] &&
        data.ui16_HTTPRecordProcessedDataSentStatus[i] == 255) {
        // Delivered already: answer as the first time, without posting again.
        printf("%s\n", RepeatMessage(source));
        FileLogger(RepeatMessage(source));
        data.c8_HTTPRecordDataSentTime[i] = data.c8_HTTPRecordProcessedDataSentTime[i];
        data.ui16_HTTPRecordDataSentStatus[i] = data.ui16_HTTPRecordProcessedDataSentStatus[i];
        PublishSendStatus(context, slot);
    } else {
        // HTTP_Create_Packet: the record number handed to the transfer.
        const int32_t RdNo = packet.record_number;
        if (context.flags.c8_NWKUPFlag == 1 && context.flags.c8_NWKDNFlag == 0) {
            const TransferDeadline deadline =
                context.transfer_budget.count() > 0
                    ? std::chrono::steady_clock::now() + context.transfer_budget
                    : kNoTransferDeadline;
            std::string document;
            if (BuildRecordDocument(context, source, tokens, received, &document)) {
                const ServerClientSettings& server = context.config.ServerClientCfg;
                if ((source == Source::kRS485 || source == Source::kDIO) &&
                    server.EnableSecondaryServer == 1) {
                    int result = PublishToTestServer(server, document, deadline);
                    printf(
                        "**************************Result Test server : "
                        "%d********************************\n",
                        result);
                }
                if (qv_run_curl_client(server, document, RdNo, context.server_response, deadline) !=
                    -1) {
                    data.ui16_HTTPRecordDataSentStatus[i] = 255;
                }
            }
        } else {
            printf("Network is down: %s record not sent\n", SourceName(source));
        }
        data.c8_HTTPRecordDataSentTime[i] = read_timestamp(199);
        PublishSendStatus(context, slot);
        data.c8_HTTPRecordProcessedDataSentTime[i] = data.c8_HTTPRecordDataSentTime[i];
        data.c8_HTTPRecordProcessedDataReadTime[i] = data.c8_HTTPRecordDataReadTime[i];
        data.ui16_HTTPRecordProcessedDataSentStatus[i] = data.ui16_HTTPRecordDataSentStatus[i];
        data.ui16_HTTPProcessedRecordNumber[i] = data.ui16_HTTPRecordNumber[i];
    }
    printf("cfg->PublishData.ui16_HTTPRecordDataSentStatus[%s] : %d\n", SourceName(source),
           data.ui16_HTTPRecordDataSentStatus[i]);
    TRACE_END(kModule);
    return 0;
}

}  // namespace gw::http
