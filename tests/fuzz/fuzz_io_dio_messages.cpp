// Drives the digital I/O service's message readers with arbitrary payloads:
// the ControlData (the relay switching of the command processor), the
// per-input requests and the data request of the request scheduler, and the
// topic classification. Besides the sanitizers, the readers must agree with
// each other: a control message written again from what was read reads the
// same, its numbers are a closed request text, and a longer read starts with
// the numbers of a shorter one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dio_service/dio_messages.h"
#include "records/control_data.h"
#include "records/request_text.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using gwfuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The readers print nothing, but keep stdout quiet should one start to.
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw::dio;
    using namespace gw::records;
    const std::string payload(reinterpret_cast<const char*>(data), size);

    // Any text may arrive as a topic on a wildcard subscription.
    const TopicKind kind = ClassifyTopic(payload);
    Require(kind >= TopicKind::kControl && kind <= TopicKind::kOther);

    const std::string bounded = BoundedPayload(payload);
    Require(bounded.size() <= kMaxPayloadChars);
    Require(bounded.find('\0') == std::string::npos);
    Require(payload.compare(0, bounded.size(), bounded) == 0);

    const std::optional<ControlData> msg = ReadControlData(bounded);
    Require(IsDoControlMessage(payload) == (msg && msg->io_type == kControlDigitalOutput));
    if (msg && msg->io_type == kControlDigitalOutput) {
        const std::optional<ControlData> reread = ReadControlData(WriteControlData(*msg));
        Require(reread && reread->io_type == msg->io_type && reread->number == msg->number &&
                reread->digital_value == msg->digital_value &&
                reread->request_id == msg->request_id);
        // The same four numbers as a request text, closed by the end field.
        const RequestText numbers = ReadRequestText(bounded, 4);
        Require(numbers.numbers.size() == 4 && numbers.closed);
        Require(numbers.numbers[0] == msg->io_type && numbers.numbers[3] == msg->request_id);
    }

    // The request readers as the service calls them (2 and 3 numbers), and a
    // long read that may run into the end field.
    const std::vector<int32_t> two = RequestNumbers(bounded, 2);
    const std::vector<int32_t> three = RequestNumbers(bounded, 3);
    const std::vector<int32_t> many = RequestNumbers(bounded, 16);
    Require(two.size() <= 2 && three.size() <= 3 && many.size() <= 16);
    Require(two.size() == std::min<size_t>(three.size(), 2) &&
            three.size() == std::min<size_t>(many.size(), 3));
    for (size_t i = 0; i < three.size(); ++i) {
        Require(three[i] == many[i] && (i >= two.size() || two[i] == many[i]));
    }
    return 0;
}
