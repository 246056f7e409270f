// The forwarders' document builders over arbitrary records: the HTTP
// forwarder's document of each source (BuildDocument, as qv_handle_sub_data
// builds it), the MQTT forwarder's (BuildOstrelDocument, with its analog burst
// form) and the HTTP forwarder's health packet (Health_Create_Packet). The
// layouts are the shipped configuration's, read by each daemon's own
// configuration reader from a scratch root; the document switches (JSON or
// CSV, new-line layout, register block conversion, framing marks, analog
// burst) are chosen per input. A document meant as JSON must be JSON text
// whatever the record holds (the JSON helpers escape every value and write a
// separator only between members written): every JSON document but the two
// forms that are not JSON by design (the RS485 document framed by its marks
// and the analog burst document with its closing quote) is checked strictly.
// Input: byte 0 the source (low 3 bits, modulo 6) and the switches (the other
// five bits), the rest the record as received.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "forwarding/documents.h"
#include "http_forwarder/health_packet.h"
#include "http_forwarder/quenby_config.h"
#include "mqtt_forwarder/ostrel_config.h"
#include "mqtt_forwarder/ostrel_documents.h"
#include "records/db_packet.h"
#include "records/record_tokens.h"
#include "tests/fuzz/fuzz_document_json.h"
#include "tests/fuzz/fuzz_root.h"

namespace {

using gw::records::Source;

struct Layouts {
    gw::http::QuenbyConfig quenby;
    gw::http::RecordTokenIndexes indexes;
};

Layouts& ReadLayouts() {
    static Layouts* layouts = [] {
        gwfuzz::MakeScratchRoot("document");
        auto* l = new Layouts;
        gw::http::ReadConfig(l->quenby, l->indexes);
        gw::mqtt::InitGlobals();
        gw::mqtt::ReadConfigFiles();
        return l;
    }();
    return *layouts;
}

void CheckJson(const char* forwarder, Source source, const std::string& document) {
    const size_t fault = gwfuzz::JsonFault(document);
    if (fault != std::string::npos) {
        std::fprintf(stderr, "fuzz: %s document of source %d is not JSON at offset %zu:\n%s\n",
                     forwarder, static_cast<int>(source), fault, document.c_str());
        std::abort();
    }
}

void SetSwitches(gw::fwd::JsonConfig& config, uint8_t switches) {
    config.ui32_DataFormatToSend = (switches & 1) != 0 ? 1 : 0;
    config.ui32_EnableNewLineCharacter = (switches & 2) != 0 ? 1 : 0;
    config.MultiBlockEnable = (switches & 4) != 0 ? 1 : 0;
    config.i8_EnableCustomChar = (switches & 8) != 0 ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    Layouts& layouts = ReadLayouts();
    const Source source = static_cast<Source>((data[0] & 7) % 6);
    const uint8_t switches = static_cast<uint8_t>(data[0] >> 3);
    // The forwarders take the record up to its first NUL byte.
    std::string received(reinterpret_cast<const char*>(data + 1), size - 1);
    received = received.substr(0, received.find('\0'));

    SetSwitches(layouts.quenby.JsonConfig, switches);
    const gw::records::RecordTokens http_tokens(received, gw::records::kHttpDbPacketFields,
                                                gw::records::kRecordTokenLengthMax);
    const std::string http_document = gw::fwd::BuildDocument(
        source, http_tokens, received, layouts.quenby.JsonConfig, layouts.quenby.RS485PortConfig);
    const bool json = (switches & 1) != 0;
    const bool framed = source == Source::kRS485 && (switches & 8) != 0;
    if (json && !framed) {
        CheckJson("HTTP", source, http_document);
    }

    SetSwitches(gw::mqtt::OstrelConfig.JsonConfig, switches);
    gw::mqtt::Genericcfg.ui32_BurstAIEnable = (switches & 16) != 0 ? 1 : 0;
    const gw::records::RecordTokens mqtt_tokens(received, gw::records::kMqttDbPacketFields,
                                                gw::records::kMaxDbPacketValue);
    gw::mqtt::OstrelDocument document;
    if (!gw::mqtt::BuildOstrelDocument(source, mqtt_tokens, received, &document)) {
        std::abort();  // every record source has a document
    }
    const bool burst = source == Source::kAIO && (switches & 16) != 0;
    if (json && !framed && !burst) {
        CheckJson("MQTT", source, document.payload);
    }

    gw::http::HealthDataModel model;
    std::string packet;
    gw::http::Health_Create_Packet(model, received, "01/01/70 00:00:00", &packet);
    return 0;
}
