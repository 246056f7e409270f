// The acknowledgements around the forwarders over arbitrary input:
// - the server's answer the HTTP forwarder reads the delivered record's number
//   from (qv_check_server_response), at any field position;
// - the record number both forwarders take from a DbPacket value
//   (ReadRecordNumber);
// - the send-status record both forwarders send back to the collector
//   (WriteSendStatus, whole and cut to the MQTT forwarder's 199 characters)
//   as the collector's old field reading sees it (SplitFields, FieldAt,
//   FieldToInt): record number and status come back unchanged whenever the
//   read time and the sent time hold no comma.
// Input: byte 0 the field position, byte 1 where the text splits into the read
// time and the sent time, the rest the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "collector/record_fields.h"
#include "http_forwarder/http_transfer.h"
#include "records/db_packet.h"
#include "records/record_tokens.h"
#include "records/send_status.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckReadBack(const std::string& record, const std::string& read_time, int32_t number,
                   int32_t status, const std::string& sent_time) {
    const std::vector<std::string> fields = gw::records::SplitFields(record);
    Check(FieldAt(fields, 1) == "<");
    if (read_time.find(',') != std::string::npos || sent_time.find(',') != std::string::npos) {
        return;
    }
    Check(FieldAt(fields, 2) == read_time);
    Check(FieldToInt(FieldAt(fields, 3)) == number);
    Check(FieldToInt(FieldAt(fields, 4)) == status);
    Check(FieldAt(fields, 5) == sent_time);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint16_t position = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    int32_t number = 12345;
    const int rc = gw::http::qv_check_server_response(text, position, &number);
    Check(rc == 0 ? number != 0 : (rc == -1 && number == 0));

    int32_t record_number = 0;
    const uint16_t number16 = gw::records::ReadRecordNumber(text, &record_number)
                                  ? static_cast<uint16_t>(record_number)
                                  : 0;

    const size_t cut = data[1] < text.size() ? data[1] : text.size();
    const std::string read_time = text.substr(0, cut);
    const std::string sent_time = text.substr(cut);
    const uint16_t status = static_cast<uint16_t>(number16 % 2 == 0 ? 255 : 0);
    const gw::records::SendStatus ack{read_time, number16, status, sent_time};
    CheckReadBack(gw::records::WriteSendStatus(ack), read_time, number16, status, sent_time);
    const std::string mqtt_record = gw::records::WriteSendStatus(ack, 199);
    Check(mqtt_record.size() <= 199);
    if (mqtt_record.size() < 199) {
        CheckReadBack(mqtt_record, read_time, number16, status, sent_time);
    }
    return 0;
}
