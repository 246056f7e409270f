// Drives the analog input service's message readers with arbitrary payloads:
// the scheduler's data request and the command processor's analog requests
// (request texts read for 2 and 3 numbers), the analog ControlData and the
// topic classification. A longer read must start with the numbers of a
// shorter one, and what the writers write of what was read must read back
// the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai_service/ai_messages.h"
#include "records/control_data.h"
#include "records/request_text.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using gwfuzz::Require;

// Writes `numbers` as a request text and requires them read back, closed.
void RequireRequestRoundTrip(const std::vector<int32_t>& numbers) {
    std::string again = "<,";
    for (int32_t n : numbers) {
        again += std::to_string(n) + ",";
    }
    again += ">";
    const gw::records::RequestText reread = gw::records::ReadRequestText(again, 16);
    Require(reread.numbers == numbers && reread.closed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw::ai;
    using namespace gw::records;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    // The service takes a payload up to its first NUL and cuts it to the
    // longest request it reads; a control message is cut shorter still.
    const std::string text = raw.substr(0, raw.find('\0'));
    const std::string request = text.substr(0, kMaxRequestPayload);
    const std::string control = text.substr(0, kMaxControlPayload);

    const AITopicKind kind = ClassifyTopic(raw);
    Require(kind >= AITopicKind::kControl && kind <= AITopicKind::kOther);

    const std::vector<int32_t> two = RequestNumbers(request, 2);
    const std::vector<int32_t> three = RequestNumbers(request, 3);
    const std::vector<int32_t> many = RequestNumbers(request, 16);
    Require(two.size() <= 2 && three.size() <= 3 && many.size() <= 16);
    Require(two.size() == std::min<size_t>(three.size(), 2) &&
            three.size() == std::min<size_t>(many.size(), 3));
    for (size_t i = 0; i < three.size(); ++i) {
        Require(three[i] == many[i] && (i >= two.size() || two[i] == many[i]));
    }
    if (!many.empty()) {
        RequireRequestRoundTrip(many);
    }

    const std::optional<ControlData> msg = ReadControlData(control);
    if (msg) {
        Require(control.front() == '<' && control.back() == '>');
        const std::optional<ControlData> again = ReadControlData(WriteControlData(*msg));
        const bool carries_value =
            msg->io_type == kControlDigitalOutput || IsAnalogControlType(msg->io_type);
        // Another type is written without its value, which no reader takes.
        Require(again.has_value() == carries_value);
        if (again) {
            Require(again->io_type == msg->io_type && again->number == msg->number &&
                    again->request_id == msg->request_id &&
                    again->digital_value == msg->digital_value);
        }
    }
    // The raw payload too: the reader must stand any length.
    (void)ReadControlData(raw);
    return 0;
}
