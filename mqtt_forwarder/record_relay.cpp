/*
 * Takes each message of the local broker through one path: refresh the network flags, find the
 * source by topic, check the packet, publish its document outward and answer the collector with a
 * status. The last record of each source is remembered, so a repeat of a delivered one is answered
 * without being published again. Status 255 means the external broker took the record, and 0 means
 * the collector still has to get it delivered. Command responses share the entry point but skip
 * the checks, the state and the answer. The state has no lock here, so the handling relies on
 * messages arriving one at a time.
 */
#include "mqtt_forwarder/record_relay.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/board_status.h"
#include "common/callback_fence.h"
#include "common/mqtt_helpers.h"
#include "forwarding/shared_utilities.h"
#include "mqtt_forwarder/broker_bridge.h"
#include "mqtt_forwarder/ostrel_config.h"
#include "mqtt_forwarder/ostrel_documents.h"
#include "mqtt_forwarder/ostrel_log.h"
#include "records/db_packet.h"
#include "records/send_status.h"

namespace gw::mqtt {

OstrelRecordInformationRecord OstrelRecordInformation;

namespace {

// Where a source's records arrive, go and are acknowledged, and what the relay
// says about them.
struct Route {
    gw::records::Source source;
    const char* word;
    // The three slot numbers are independent indexes into different topic tables. RS232, for
    // example, arrives on subscribe slot 1, leaves on external publish slot 2 and is acknowledged
    // on local publish slot 0.
    size_t sub_slot;  // internalBrokerSubTopic_<n>
    size_t ext_slot;  // externalBrokerPubTopic_<n>
    size_t ack_slot;  // internalBrokerPubTopic_<n>
    const char* up_text;
    const char* down_text;
};

constexpr const char* kUp = "Network is up. Publishing data to external broker";
constexpr const char* kDownOrUnconnected =
    "Network is down or unable to connect external broker. Unable to publish data to external "
    "broker";

// In the order the subscribe topics are compared.
const Route kRoutes[] = {
    {kRS485, "RS485", 0, 0, 4, kUp, kDownOrUnconnected},
    {kDIO, "DIO", 2, 1, 5, "Network is up. Publishing DIO data to external broker",
     "Network is down or unable to connect external broker. Unable to publish DIO data to "
     "external broker"},
    {kRS232, "RS232", 1, 2, 0, kUp,
     "Network is down. Unable to publish RS232 data to external broker"},
    {kTemperature, "TEMPERATURE", 3, 3, 1,
     "Network is up. Publishing TEMPERATURE data to external broker",
     "Network is down. Unable to publish TEMPERATURE data to external broker"},
    {kAIO, "AIO", 4, 4, 2, kUp, "Network is down. Unable to publish AIO data to external broker"},
    {kSNMP, "SNMP", 6, 6, 7, kUp, kDownOrUnconnected},
};
// Slot 5 is left free by the routes in both the subscribe and the external publish table, so a
// response does not share a slot with a record source.
constexpr size_t kResponseSubSlot = 5;
constexpr size_t kResponseExtSlot = 5;

// Token positions of the record number and the read time of a source.
void Positions(gw::records::Source source, size_t* number_pos, size_t* time_pos) {
    // Temperature and analog records have a fixed layout, RS232 has its own configured pair of
    // positions, and the remaining sources share the other configured pair.
    switch (source) {
        case kTemperature:
        case kAIO:
            *number_pos = 3;
            *time_pos = 2;
            return;
        case kRS232:
            *number_pos = ui16_MQTTRecordIndexRS232;
            *time_pos = ui16_EmeterTimeStampIndexRS232;
            return;
        default:
            *number_pos = ui16_MQTTRecordIndex;
            *time_pos = ui16_EmeterTimeStampIndex;
            return;
    }
}

// Handed to CallbackFence as its reporter: an exception ends the handling of that one message and
// leaves this line in the log.
void ReportMessageFailure(const char* what) {
    FileLogger(std::string("Message not handled: ") + what);
}

// Answers from the Current entries of the source, so the caller must have filled number, read
// time, status and sent time before the call.
void SendAcknowledgement(const Route& route, const ReceivedMessage& msg, bool repeat) {
    const int s = route.source;
    gw::records::SendStatus ack;
    ack.read_time = OstrelRecordInformation.i8_CurrentRecordReadTime[s];
    ack.record_number = static_cast<uint16_t>(OstrelRecordInformation.i32_CurrentRecordNumber[s]);
    ack.status = static_cast<uint16_t>(OstrelRecordInformation.i32_CurrentRecordSentStatus[s]);
    ack.sent_time = OstrelRecordInformation.i8_CurrentDataSentTime[s];
    const std::string text = gw::records::WriteSendStatus(ack, kAckTextMax);
    const std::string* topic = TopicAt(mosq1_local_cfg.pub_topic, route.ack_slot);
    // Without a topic the collector gets no answer, but the caller still carries on and remembers
    // the record's outcome.
    if (topic == nullptr) {
        const std::string line = std::string("No internalBrokerPubTopic_") +
                                 std::to_string(route.ack_slot) + " configured: " + route.word +
                                 " record not acknowledged";
        std::printf("%s\n", line.c_str());
        FileLogger(line);
        return;
    }
    // The answer takes over the QoS and retain flag of the DbPacket. The result is only reported:
    // if the answer is lost after a delivery, a repeat of the packet is answered again from the
    // remembered state.
    const int rc = PublishLocal(*topic, text, msg.qos, msg.retain);
    char line[120];
    if (repeat || route.source == kDIO || route.source == kTemperature)
        std::snprintf(line, sizeof line, "%s publish mosq1 result for Local Publish : %d\n",
                      route.word, rc);
    else
        std::snprintf(line, sizeof line, "%s  : publish mosq1 result for Local Publish : %d\n",
                      route.word, rc);
    std::printf("%s", line);
    if (repeat && (route.source == kRS232 || route.source == kAIO))
        FileLogger(line);
}

// Publishes the record's document; 255 when the external broker has it, else 0.
int32_t PublishRecord(const Route& route, const gw::records::RecordTokens& tokens,
                      const std::string& received, const ReceivedMessage& msg) {
    // Looked up before the document is built, so a source without an external topic costs no
    // building work and counts as undelivered.
    const std::string* topic = TopicAt(mosq2_external_cfg.pub_topic, route.ext_slot);
    if (topic == nullptr) {
        const std::string line = std::string("No externalBrokerPubTopic_") +
                                 std::to_string(route.ext_slot) + " configured: " + route.word +
                                 " record not published";
        std::printf("%s\n", line.c_str());
        FileLogger(line);
        return 0;
    }
    OstrelDocument doc;
    // Caught here rather than left to the fence around the message: the fence would end the
    // handling before the acknowledgement, while returning 0 lets the collector learn that the
    // record is still unsent.
    try {
        if (!BuildOstrelDocument(route.source, tokens, received, &doc))
            return 0;
    } catch (const std::bad_alloc&) {
        FileLogger(std::string(route.word) + " document could not be built: out of memory");
        return 0;
    }
    // Built from the received text: shown, never printed raw.
    const std::string shown = gw::fwd::ShownText(doc.payload);
    std::printf("%s : %s\n", doc.label.c_str(), shown.c_str());
    if (doc.log_it)
        FileLogger(shown);
    // The payload itself is published, not the printable copy used for the console and the log.
    const int rc = PublishExternalRecord(*topic, doc.payload, msg.qos, msg.retain);
    std::printf("%s : publish mosq2 result for External Publish : %d\n", route.word, rc);
    // Any other result code counts as undelivered, so the record is published again if the
    // collector repeats it.
    return rc == MOSQ_ERR_SUCCESS ? 255 : 0;
}

// Runs one record from check to answer. A refused packet changes no state; a repeat of a delivered
// record is answered from the Last entries; any other record is published if the network allows,
// acknowledged, and then becomes the last record whatever its outcome.
void HandleRecord(const Route& route, const std::string& received, const ReceivedMessage& msg) {
    const int s = route.source;
    auto& info = OstrelRecordInformation;
    size_t number_pos = 0, time_pos = 0;
    Positions(route.source, &number_pos, &time_pos);
    gw::records::DbPacket packet;
    std::string why;
    // The positions matter here: the record number and read time are taken from the tokens at
    // these indexes, so wrong positions make the repeat check below compare the wrong values.
    if (!gw::records::ReadDbPacket(received, gw::records::kMqttDbPacketFields, number_pos, time_pos,
                                   &packet, &why)) {
        // Not a row the collector can have sent: there is no record to relay
        // nor a number to acknowledge.
        const std::string line =
            std::string(route.word) + " DbPacket refused (" + why + "): not relayed";
        std::printf("%s\n", line.c_str());
        FileLogger(line);
        return;
    }
    const gw::records::RecordTokens& tokens = packet.values;
    const char* tag = route.source == kDIO ? "DIO " : "";
    for (size_t i = 0; i < tokens.Count(); ++i)
        std::printf("%si16_ModbusDataArrElements[%zu] = %s\n", tag, i,
                    gw::fwd::ShownText(tokens[i]).c_str());
    std::printf("%sNumber of tokens : %zu\n", tag, tokens.Count());

    // The Current entries are set before the repeat check because both the check and the
    // acknowledgement read them.
    info.i32_CurrentRecordNumber[s] = packet.RecordNumber16();
    info.i8_CurrentRecordReadTime[s] = packet.read_time;
    std::printf("%s Record Number to be sent : %d\n", route.word, info.i32_CurrentRecordNumber[s]);
    std::printf("%s Record Read time : %s\n", route.word,
                gw::fwd::ShownText(info.i8_CurrentRecordReadTime[s]).c_str());
    FileLogger(std::string(route.word) + " Record Number to be sent : " +
               std::to_string(info.i32_CurrentRecordNumber[s]) + "\n");

    // A repeat of the record the server already has is answered 255 again,
    // whatever the network state now: the collector must never see a
    // delivered row fall back to unsent (and send it a second time).
    if (info.i32_CurrentRecordNumber[s] == info.i32_LastSentRecordNumber[s] &&
        info.i32_LastRecordSentStatus[s] == 255 &&
        info.i8_CurrentRecordReadTime[s] == info.i8_LastRecordReadTime[s]) {
        // Number, read time and a last status of 255 must all match. If record 42 was delivered,
        // 42 with the same read time stops here, while 42 with another read time is treated as a
        // new record, which covers a number that is used again. At start the last status is 0, so
        // a first record numbered 0 is not mistaken for a repeat.
        std::printf("Same %s record received by Sender\n", route.word);
        FileLogger(std::string("Same ") + route.word + " record received by Sender : " +
                   std::to_string(info.i32_CurrentRecordNumber[s]) + "\n");
        // The original sent time is given back with the status, so the collector sees the time of
        // the real delivery, not of the repeat. The Last entries stay as they are.
        info.i32_CurrentRecordSentStatus[s] = info.i32_LastRecordSentStatus[s];
        info.i8_CurrentDataSentTime[s] = info.i8_LastDataSentTime[s];
        SendAcknowledgement(route, msg, true);
        return;
    }

    // Read once so that both branches below judge the same connection state, even if the flag
    // changes in between.
    const bool connected = OstrelFlags.c8_ExtBrokerConnectedFlag != 0;
    // Publishing needs the network flagged up, not flagged down, and a connected broker. With up 1
    // and down 0 but no connection, the next branch reports the failure and sets status 0.
    if (OstrelFlags.c8_NWKUPFlag == 1 && OstrelFlags.c8_NWKDNFlag == 0 && connected) {
        std::printf("%s\n", route.up_text);
        std::printf("Current record number : %d, last status : %d, read time : %s\n",
                    info.i32_CurrentRecordNumber[s], info.i32_LastRecordSentStatus[s],
                    gw::fwd::ShownText(info.i8_CurrentRecordReadTime[s]).c_str());
        info.i32_CurrentRecordSentStatus[s] = PublishRecord(route, tokens, received, msg);
        FileLogger(std::string("OstrelRecordInformation.i32_CurrentRecordSentStatus[") +
                   route.word + "] : " + std::to_string(info.i32_CurrentRecordSentStatus[s]) +
                   "\n");
    } else if (OstrelFlags.c8_NWKDNFlag == 1 || !connected) {
        std::printf("%s\n", route.down_text);
        FileLogger(std::string(route.down_text) + "\n");
        info.i32_CurrentRecordSentStatus[s] = 0;
    } else {
        // No network state known yet: nothing can have been delivered.
        info.i32_CurrentRecordSentStatus[s] = 0;
    }

    // Stamped after the publish attempt, and also when nothing was delivered; the status, not this
    // time, tells whether the record went out.
    info.i8_CurrentDataSentTime[s] = gw::fwd::read_timestamp(200);
    SendAcknowledgement(route, msg, false);

    // A failed record is remembered too, with status 0. If record 7 fails, its repeat does not
    // pass the 255 test and is published again; once that succeeds, further repeats are only
    // answered.
    info.i32_LastRecordSentStatus[s] = info.i32_CurrentRecordSentStatus[s];
    info.i32_LastSentRecordNumber[s] = info.i32_CurrentRecordNumber[s];
    info.i8_LastDataSentTime[s] = info.i8_CurrentDataSentTime[s];
    info.i8_LastRecordReadTime[s] = info.i8_CurrentRecordReadTime[s];
    std::printf("**************Details after publishing %s record************************\n",
                route.word);
    std::printf(
        "Last status : %d, last record number : %d, last sent time : %s, last read time : "
        "%s\n",
        info.i32_LastRecordSentStatus[s], info.i32_LastSentRecordNumber[s],
        info.i8_LastDataSentTime[s].c_str(),
        gw::fwd::ShownText(info.i8_LastRecordReadTime[s]).c_str());
}

// The command processor's response goes out unchanged (up to its NUL), with
// no network gate and no acknowledgement.
void RelayCommandResponse(const std::string& text, const ReceivedMessage& msg) {
    const std::string* topic = TopicAt(mosq2_external_cfg.pub_topic, kResponseExtSlot);
    std::printf("ControlDO Response mosq2_external_cfg.pub_topic[5] : %s\n",
                topic ? topic->c_str() : "");
    // A missing topic is turned into an error code, so it ends in the same failure line as a
    // publish that was refused.
    const int rc = topic ? PublishExternal(*topic, text, msg.qos, msg.retain) : MOSQ_ERR_INVAL;
    const char* line = rc == MOSQ_ERR_SUCCESS ? "Control DO Response Sent Successfully"
                                              : "Fail to send Control DO Response";
    std::printf("%s\n", line);
    FileLogger(line);
}

// One message, handled whole inside the local client's message callback: the
// external broker's confirmation of a record is waited for here (bounded), and
// the local broker's acknowledgement of the DbPacket leaves only after the
// callback has returned, so a DbPacket in hand at a kill stays with the local
// broker (persistent session) and comes again. Meanwhile the next DbPackets
// wait at the broker, not in this process.
void RelayMessage(const ReceivedMessage& msg) {
    CallbackFence(ReportMessageFailure, [&] {
        const std::string& received = msg.payload;
        FileLogger(gw::fwd::ShownText(received));
        // Refreshed for each message before routing, so the network gate uses the state at this
        // message and not that at start.
        ReadNetworkStatus();
        for (const Route& route : kRoutes) {
            const std::string* sub = TopicAt(mosq1_local_cfg.sub_topic, route.sub_slot);
            // The comparison is on exact text and the first match wins. A slot holding a wildcard
            // filter would not match the topics delivered under it, and two sources given the same
            // topic would both end in the earlier route.
            if (sub != nullptr && *sub == msg.topic) {
                HandleRecord(route, received, msg);
                // Leaves the lambda, so a record message is never also compared with the response
                // topic.
                return;
            }
        }
        // A message that matches neither a route nor this topic has been logged above and is
        // otherwise ignored.
        const std::string* response = TopicAt(mosq1_local_cfg.sub_topic, kResponseSubSlot);
        if (response != nullptr && *response == msg.topic)
            RelayCommandResponse(received, msg);
    });
}

}  // namespace

void ReadNetworkStatus() {
    const WanState wan = ReadNetworkStatusFile();
    if (wan == WanState::kUnknown)
        return;
    // The two flags are written as opposites, 1 and 0 or 0 and 1. Both can be 0 only until a state
    // has been read, which is the last case HandleRecord covers.
    OstrelFlags.c8_NWKUPFlag = wan == WanState::kUp ? 1 : 0;
    OstrelFlags.c8_NWKDNFlag = wan == WanState::kUp ? 0 : 1;
}

int SubscribeQos(size_t slot, int configured_qos) {
    // With a configured QoS of 2, slot 0 is subscribed at 1 because a route uses it, while slot 5
    // keeps 2. A configured 0 stays 0 for both.
    for (const Route& route : kRoutes) {
        if (route.sub_slot == slot)
            return std::min(configured_qos, 1);
    }
    return configured_qos;
}

void on_message_mosq1(struct mosquitto* /*mosq*/, void* /*obj*/,
                      const struct mosquitto_message* msg) {
    // No exception may cross into libmosquitto's loop.
    CallbackFence(ReportMessageFailure, [&] {
        // Checked before anything reads the message; such a call is dropped without a log line.
        if (msg == nullptr || msg->topic == nullptr)
            return;
        std::printf("On message mosq1\n");
        RelayMessage(ReceivedMessageOf(msg));
    });
}

}  // namespace gw::mqtt
