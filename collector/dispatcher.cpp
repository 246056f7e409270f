/*
 * Carries each received MQTT message from the library's callback to the rings of the sources its
 * topic feeds, then to the acknowledgement handling. Plain and polled sources take separate paths,
 * which check a record before StoreCorvaneRecord gets it. The outcome comes back through
 * ReportWrite, at once on the network thread or later on the ring's worker thread. The send gate
 * is shut around a store, so that a sending pass sees the new row and the send state together. The
 * modem details are refreshed first because an RS485 row takes them.
 */
#include "collector/dispatcher.h"

#include <cstdio>
#include <string>
#include <vector>

#include "collector/ack_update.h"
#include "collector/record_backlog.h"
#include "collector/ring_writer.h"
#include "collector/send_gate.h"
#include "collector/source_info.h"
#include "common/board_status.h"
#include "common/log.h"
#include "common/mqtt_client.h"
#include "common/mqtt_helpers.h"
#include "common/root_path.h"
#include "common/trace.h"
#include "common/visible_text.h"
#include "records/source_record.h"

namespace {

const char* kModule = "dispatcher.cpp";
constexpr size_t kMaxModemLine = 99;
// Fields after the twentieth are not read, so on a longer line the signal strength comes from
// fields 17 to 20.
constexpr size_t kMaxModemFields = 20;
// A longer field, and a longer joined signal strength, is cut to this length rather than refused.
constexpr size_t kMaxModemField = 49;

// True when `topic` equals the text of subscribe slot `n` (1-based); an
// empty slot (or slot 0, no slot) matches nothing.
bool IsSlot(const CorvaneMainStructure& s, const std::string& topic, int n) {
    if (n < 1)
        return false;
    const std::string& slot = s.CorvaneMqttTopics.i8_SubscribeTopics[n - 1];
    return !slot.empty() && slot == topic;
}

// The read time of a record, taken once as it arrives: the row stores it,
// and the source keeps it as its latest read time.
const std::string& StampReadTime(CorvaneMainStructure* s, Source src) {
    // The result refers to the field in the state, not to a copy. StoreCorvaneRecord copies the
    // text, so the next record's stamp does not change a write that is still kept.
    std::string& stamp = s->CorvaneDBData.i8_ReadTimeStamp[src];
    stamp = CorvaneReadTimeStamp(*s);
    return stamp;
}

// A record that is not of its source's form is printed and logged with the
// reason, in its visible form, and not stored.
void RefuseRecord(const CorvaneSourceInfo& info, const std::string& text,
                  const std::string& reason) {
    const std::string shown = gw::VisibleText(text, kShownPayloadChars);
    printf("%s record refused (%s): not stored: %s\n", info.name, reason.c_str(), shown.c_str());
    WriteLogMessage("%s record refused (%s): not stored: %s", info.name, reason.c_str(),
                    shown.c_str());
}

// The lines and the send state of a write's outcome: at once, or for a kept
// record when it is finally written (record_backlog.h). `line` is the RS485
// line (1 or 2). A plain source with a new row is due on the next pass.
void ReportWrite(CorvaneMainStructure* s, Source src, int32_t line, int rc) {
    const CorvaneSourceInfo& info = SourceInfo(src);
    // A record that is already stored is neither reported nor counted, and does not make its
    // source due.
    if (rc == kRecordAlreadyStored)
        return;
    if (src == Source::kRS485) {
        // The RS485 texts serve as the printf format with the line number as the argument, so they
        // may hold one integer conversion and no other.
        printf(rc == 0 ? info.write_ok : info.write_fail, line);
        printf("\n");
    } else {
        printf("%s\n", rc == 0 ? info.write_ok : info.write_fail);
    }
    // Failed writes and polled sources end here: the count and the send state below belong to new
    // rows of plain sources.
    if (rc != 0 || info.polled)
        return;
    ++gui32_StoredRecordCount[src];
    // The same switch guards the acknowledgements in HandleCorvaneMessage: unless it is 0, a new
    // row does not make its source due.
    if (s->CorvaneGenericConfig.ui16_CustomerDataBaseReadWriteUpdateEnable == 0) {
        SourceSendState& st = SendStateOf(src);
        st.NoRecords = 0;
        st.Due = 1;
    }
}

void StorePlainRecord(CorvaneMainStructure* s, Source src, bool alarm, const std::string& text) {
    // Both tables have three entries and are indexed by the source, so only AIO, DIO and
    // Temperature may come here; HandleCorvaneMessage sees to that through the polled flag.
    static const size_t kLimit[3] = {kMaxAIORecord, kMaxDIORecord, kMaxTemperatureRecord};
    static const char* kAlarmLine[3] = {
        "AIO alarm record received. Setting AIO alarm flag",
        "DIO alarm record received. Setting DIO alarm flag",
        "Temperature alarm record received. Setting Temperature alarm flag"};
    const CorvaneSourceInfo& info = SourceInfo(src);
    if (alarm)
        printf("%s", kAlarmLine[src]);
    if (text.size() > kLimit[src]) {
        printf("\n%s record of %zu characters is longer than %zu: not stored\n", info.name,
               text.size(), kLimit[src]);
        return;
    }
    gw::records::StoredRecord record;
    std::string reason;
    if (!gw::records::ReadStoredRecord(src, text, &record, &reason)) {
        RefuseRecord(info, text, reason);
        return;
    }
    const int32_t request_id = record.request_id;
    // Shut only after the checks, so a refused record does not touch the gate.
    CloseSendGateForInsert();
    CorvaneWriteArgs args({text, StampReadTime(s, src)});
    args.request_id = request_id;
    args.kind = alarm ? kAlarmRecord : kOrdinaryRecord;
    // The lambda captures by value because it may run on the worker thread after this function has
    // returned. The 0 stands for no line, as only RS485 reports one.
    StoreCorvaneRecord(s, src, args, [s, src](int rc) { ReportWrite(s, src, 0, rc); });
    // Opened even if the record was only kept: the ring's worker shuts the gate again for its own
    // write.
    OpenSendGate();
}

// The text starts with a meter index or device id, which is split off and selects the slot; only
// the rest is stored. The line, the index and the length of the rest are checked before any write.
void StorePolledRecord(CorvaneMainStructure* s, Source src, bool alarm, const std::string& text) {
    const CorvaneSourceInfo& info = SourceInfo(src);
    CloseSendGateForInsert();

    // Every exit below opens the gate again.
    struct GateOpener {
        // A destructor covers the early returns and a thrown exception alike.
        ~GateOpener() { OpenSendGate(); }
    } opener;

    // This bounds the whole text before it is split; the source's own limit is applied to the rest
    // further down.
    if (text.size() > kMaxWorkText) {
        printf("%s record of %zu characters is longer than %zu: not stored\n", info.name,
               text.size(), kMaxWorkText);
        return;
    }
    int32_t index = 0;
    std::string rest;
    gw::records::StoredRecord record;
    std::string reason;
    // The order matters: ReadStoredRecord works on the rest that SplitPolledRecord fills, and is
    // skipped when the split fails.
    if (!gw::records::SplitPolledRecord(text, &index, &rest, &reason) ||
        !gw::records::ReadStoredRecord(src, rest, &record, &reason)) {
        RefuseRecord(info, text, reason);
        return;
    }
    const int32_t request_id = record.request_id;
    const int32_t line = record.line;

    const int max_index = src == Source::kRS485   ? kMaxMetersPerLine
                          : src == Source::kRS232 ? kMaxRS232Devices
                                                  : kMaxSNMPDevices;
    const size_t max_text = src == Source::kRS485   ? kMaxRS485Record
                            : src == Source::kRS232 ? kMaxRS232Record
                                                    : kMaxSNMPRecord;
    const bool line_stored = src == Source::kRS485 ? (line == 1 || line == 2) : line == 1;
    if (!line_stored) {
        printf("%s record of line %d is not stored (lines stored: %s)\n", info.name, line,
               src == Source::kRS485 ? "1 and 2" : "1");
        return;
    }
    // Checked before the slot is worked out, so index - 1 can not become negative.
    if (index < 1 || index > max_index) {
        printf("%s record with %s %d outside 1..%d: not stored\n", info.name,
               src == Source::kSNMP ? "device id" : "meter index", index, max_index);
        return;
    }
    if (rest.size() > max_text) {
        printf(
            "%s record of %zu characters (after its first field) is longer than %zu: not stored\n",
            info.name, rest.size(), max_text);
        return;
    }

    CorvaneWriteArgs args({rest, StampReadTime(s, src)});
    args.request_id = request_id;
    if (src == Source::kRS485)
        args.line = line - 1;
    // SNMP keeps its device id as the slot, the meters count from 0: index 3 gives slot 3 for SNMP
    // and slot 2 for RS485 and RS232.
    args.slot = static_cast<int16_t>(src == Source::kSNMP ? index : index - 1);
    if (src != Source::kRS485) {
        args.site_id = s->CorvaneSiteConfig.i8_SiteID;
        args.device_id = s->CorvaneSiteConfig.i8_DeviceID;
    }
    // RS232 keeps the default kind, whether or not its topic is the alarm slot.
    if (src != Source::kRS232)
        args.kind = alarm ? kAlarmRecord : kOrdinaryRecord;
    StoreCorvaneRecord(s, src, args, [s, src, line](int rc) { ReportWrite(s, src, line, rc); });
}

}  // namespace

// "Op,,LTE,10,20,30,40" gives operator "Op", mode "LTE" and strength "10_20_30_40". A shorter line
// lets the parts overlap: "Op,LTE,10" gives the strength "Op_LTE_10". An empty field is not
// counted, so the fields after it move up.
void ParseModemAnalyticsLine(const std::string& line, std::string* network_operator,
                             std::string* network_mode, std::string* signal_strength) {
    // Without a newline find gives npos, and the whole line is taken.
    std::string text = line.substr(0, line.find('\n'));
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < text.size() && fields.size() < kMaxModemFields) {
        if (text[i] == ',') {
            ++i;
            continue;
        }
        size_t end = text.find(',', i);
        if (end == std::string::npos)
            end = text.size();
        fields.push_back(text.substr(i, std::min(end - i, kMaxModemField)));
        // Goes on from the comma, not from the cut, so the tail of an overlong field is dropped
        // instead of becoming a field of its own.
        i = end;
    }
    printf("No of Tokens:%zu\n", fields.size());
    for (const std::string& f : fields)
        printf("%s\n", f.c_str());
    *network_operator = fields.size() > 0 ? fields[0] : std::string();
    *network_mode = fields.size() > 1 ? fields[1] : std::string();
    // The last four fields, or as many as the line has.
    std::string strength;
    // The test keeps the unsigned subtraction from wrapping: six fields start at 2, three fields
    // at 0.
    size_t first = fields.size() > 4 ? fields.size() - 4 : 0;
    for (size_t k = first; k < fields.size(); ++k) {
        strength += fields[k];
        if (k + 1 < fields.size())
            strength += "_";
    }
    // Four fields of 49 characters and three separators can make 199.
    if (strength.size() > kMaxModemField)
        strength.resize(kMaxModemField);
    *signal_strength = strength;
}

int ReadModemAnalyticsFile(CorvaneMainStructure* s) {
    std::string line;
    if (!ReadModemAnalyticsLine(&line, kMaxModemLine))
        return 1;
    // A record kept for later takes its own copy of these details, so a refresh here does not
    // change its row.
    CorvaneDBDataT& d = s->CorvaneDBData;
    ParseModemAnalyticsLine(line, &d.i8_NetworkOperator, &d.i8_NetworkMode, &d.i8_SignalStrength);
    printf("Operator: \"%s\"\n", d.i8_NetworkOperator.c_str());
    printf("Network Mode: \"%s\"\n", d.i8_NetworkMode.c_str());
    printf("Signal Strength: %s", d.i8_SignalStrength.c_str());
    printf("length of Signal Strength: %zu\n", d.i8_SignalStrength.size());
    return 0;
}

std::vector<CorvaneFeed> SourcesFedBy(const CorvaneMainStructure& s, const std::string& topic) {
    std::vector<CorvaneFeed> feeds;
    for (int i = 0; i < kSourceCount; ++i) {
        const Source src = static_cast<Source>(i);
        const CorvaneSourceInfo& info = SourceInfo(src);
        if (!SourceEnabled(s, src))
            continue;
        for (int n : info.record_slots) {
            if (IsSlot(s, topic, n)) {
                // One match is enough: the break keeps a source from storing a record twice when
                // two of its slots hold the same topic. An alarm topic feeds the source only if it
                // is among the record slots too.
                feeds.push_back({src, IsSlot(s, topic, info.alarm_slot)});
                break;
            }
        }
    }
    return feeds;
}

void HandleCorvaneMessage(CorvaneMainStructure* s, const std::string& topic, const char* payload,
                          size_t len) {
    TRACE_START(kModule);
    // The result is not needed: when the file can not be read, the details of an earlier message
    // are used.
    ReadModemAnalyticsFile(s);
    const std::string text = PayloadText(payload, len);

    for (const CorvaneFeed& feed : SourcesFedBy(*s, topic)) {
        if (SourceInfo(feed.src).polled)
            StorePolledRecord(s, feed.src, feed.alarm, text);
        else
            StorePlainRecord(s, feed.src, feed.alarm, text);
    }

    if (s->CorvaneGenericConfig.ui16_CustomerDataBaseReadWriteUpdateEnable == 0) {
        for (int i = 0; i < kSourceCount; ++i) {
            Source src = static_cast<Source>(i);
            // There is no break, as sources may share an acknowledgement topic. The handler gets
            // the raw payload, not the text made for the records.
            if (IsSlot(*s, topic, SourceInfo(src).ack_slot))
                HandleSendStatusAcknowledgement(s, src, payload, len);
        }
        // Any message opens the gate here, not only an acknowledgement.
        OpenSendGate();
    }
    printf("Out of on msg call back \n");
    TRACE_END(kModule);
}

void on_message_callback(struct mosquitto* /*mosq*/, void* obj,
                         const struct mosquitto_message* message) {
    // The callback is called from a C library, so no exception may leave it.
    try {
        auto* cfg = static_cast<MqttClientConfig*>(obj);
        // The sources publish their text with its terminating zero byte;
        // the payload is echoed to the output by its length, and a log that
        // holds zero bytes is no longer text, so the trailing zero bytes go.
        std::string payload = PayloadBytes(message);
        // Only the zero bytes at the end go; those inside stay. If there is nothing else,
        // find_last_not_of gives npos, npos + 1 is 0 and the payload becomes empty.
        payload.erase(payload.find_last_not_of('\0') + 1);
        // The library's message is const, so the shorter length goes into a shallow copy that
        // still points to the library's payload. It is declared out here to outlive the block
        // below.
        struct mosquitto_message trimmed {};
        if (message != nullptr) {
            trimmed = *message;
            trimmed.payloadlen = static_cast<int>(payload.size());
            message = &trimmed;
        }
        int rc = mosquitto_client_message_prologue(cfg, message);
        if (rc == 0)
            return;
        // A result of 0 has ended the handling silently above, a negative one drops the message
        // with a line, and a positive one goes on.
        if (rc < 0 || message == nullptr || message->topic == nullptr) {
            printf("Message could not be copied: dropped\n");
            return;
        }
        HandleCorvaneMessage(&gCorvaneMainStructure, message->topic, payload.data(),
                             payload.size());
    } catch (const std::exception& e) {
        printf("on_message_callback: %s\n", e.what());
    } catch (...) {
        printf("on_message_callback: unexpected failure\n");
    }
}
