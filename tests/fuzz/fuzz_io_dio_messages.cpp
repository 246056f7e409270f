// Drives the digital I/O service's message readers with arbitrary payloads:
// the control message (the relay switching of the command processor and of
// the rule engine), the per-input requests and the data request of the
// request scheduler, and the topic classification. Besides the sanitizers,
// the readers must agree with each other: a control message read back from
// its own numbers reads the same, and a longer scan starts with the numbers
// of a shorter one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dio_service/dio_messages.h"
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
    const std::string payload(reinterpret_cast<const char*>(data), size);

    // Any text may arrive as a topic on a wildcard subscription.
    const TopicKind kind = ClassifyTopic(payload);
    Require(kind >= TopicKind::kControl && kind <= TopicKind::kOther);

    const std::string bounded = BoundedPayload(payload);
    Require(bounded.size() <= kMaxPayloadChars);
    Require(bounded.find('\0') == std::string::npos);
    Require(payload.compare(0, bounded.size(), bounded) == 0);

    ControlDataMsg msg;
    const bool parsed = ParseControlData(payload, &msg);
    Require(IsDoControlMessage(payload) == (parsed && msg.i32_IOType == 2));
    if (parsed) {
        Require(msg.ui8_StartMark == '<' && msg.ui8_EndMark == '>');
        const std::string again = "<," + std::to_string(msg.i32_IOType) + "," +
                                  std::to_string(msg.i32_RelayNumber) + "," +
                                  std::to_string(msg.i32_RelayWriteValue) + "," +
                                  std::to_string(msg.i32_RequestId) + ",>";
        ControlDataMsg reread;
        Require(ParseControlData(again, &reread));
        Require(reread.i32_IOType == msg.i32_IOType &&
                reread.i32_RelayNumber == msg.i32_RelayNumber &&
                reread.i32_RelayWriteValue == msg.i32_RelayWriteValue &&
                reread.i32_RequestId == msg.i32_RequestId);
        // The same four numbers in a bracket scan, closed by the end field.
        int32_t numbers[4] = {};
        bool closed = false;
        Require(ParseBracketNumbers(payload, numbers, 4, &closed) == 4 && closed);
        Require(numbers[0] == msg.i32_IOType && numbers[3] == msg.i32_RequestId);
    }

    // The request readers as the service calls them (2 and 3 numbers, the
    // end field not looked at), and a long scan that may run into it.
    int32_t two[2] = {};
    int32_t three[3] = {};
    int32_t many[16] = {};
    bool closed = true;
    const int n2 = ParseBracketNumbers(payload, two, 2, nullptr);
    const int n3 = ParseBracketNumbers(payload, three, 3, nullptr);
    const int n16 = ParseBracketNumbers(payload, many, 16, &closed);
    Require(n2 >= 0 && n2 <= 2 && n3 >= 0 && n3 <= 3 && n16 >= 0 && n16 <= 16);
    Require(n2 == (n3 < 2 ? n3 : 2) && n3 == (n16 < 3 ? n16 : 3));
    for (int i = 0; i < n2; ++i) {
        Require(two[i] == many[i]);
    }
    for (int i = 0; i < n3; ++i) {
        Require(three[i] == many[i]);
    }
    return 0;
}
