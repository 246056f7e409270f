// The collector's record dispatcher over arbitrary messages on any of its
// subscribe topics, entered where libmosquitto hands it every message
// (on_message_callback: the trailing zero bytes trimmed, the common prologue,
// then HandleCorvaneMessage): records of the six sources (plain and alarm
// topics) split and stored in their SQLite rings, and the forwarders'
// send-status acknowledgements applied to their rows, all with the real rings
// of a scratch root (fuzz_collector_root.h). Every 64 messages the rings are
// checked: never more rows than the ring holds, record numbers unique, the
// database sound.
// Input: byte 0 the topic slot (modulo 20), the rest the payload.
#include <mosquitto.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "collector/corvane_mqtt.h"
#include "collector/dispatcher.h"
#include "common/mqtt_client.h"
#include "tests/fuzz/fuzz_collector_root.h"

namespace {

CorvaneMainStructure* Start() {
    CorvaneMainStructure* s = gwfuzz::StartCollector("collector_dispatcher");
    mosquitto_client_config_init(&gCorvaneMqttClient, kClientDefaultsCommon);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CorvaneMainStructure* s = Start();
    static unsigned messages = 0;
    if (size < 1) {
        return 0;
    }
    std::string topic = s->CorvaneMqttTopics.i8_SubscribeTopics[data[0] % kMaxTopics];
    // The payload in a buffer of its own, as libmosquitto hands it over.
    std::vector<char> payload(data + 1, data + size);
    struct mosquitto_message message;
    std::memset(&message, 0, sizeof message);
    message.topic = &topic[0];
    message.payload = payload.empty() ? nullptr : payload.data();
    message.payloadlen = static_cast<int>(payload.size());
    message.qos = 1;
    on_message_callback(nullptr, &gCorvaneMqttClient, &message);
    if (++messages % 64 == 0) {
        gwfuzz::CheckRings(*s);
    }
    return 0;
}
