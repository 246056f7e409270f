// Drives the analog input service's message readers with arbitrary payloads:
// the scheduler's data request and the command processor's analog requests
// ("<,n1,n2,...,>" scans of 2 and 3 numbers), the analog control message and
// the topic classification. A longer scan must start with the numbers of a
// shorter one, and a scan of numbers it wrote itself must read them back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ai_service/ai_messages.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using gwfuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw::ai;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    // The service takes a payload up to its first NUL and cuts it to the
    // longest request it reads; a control message is cut shorter still.
    const std::string text = raw.substr(0, raw.find('\0'));
    const std::string request = text.substr(0, kMaxRequestPayload);
    const std::string control = text.substr(0, kMaxControlPayload);

    const AITopicKind kind = ClassifyTopic(raw);
    Require(kind >= AITopicKind::kControl && kind <= AITopicKind::kOther);

    int32_t two[2] = {};
    int32_t three[3] = {};
    int32_t many[16] = {};
    const int n2 = ParseBracketNumbers(request, two, 2);
    const int n3 = ParseBracketNumbers(request, three, 3);
    const int n16 = ParseBracketNumbers(request, many, 16);
    Require(n2 >= 0 && n2 <= 2 && n3 >= 0 && n3 <= 3 && n16 >= 0 && n16 <= 16);
    Require(n2 == (n3 < 2 ? n3 : 2) && n3 == (n16 < 3 ? n16 : 3));
    for (int i = 0; i < n3; ++i) {
        Require(three[i] == many[i] && (i >= n2 || two[i] == many[i]));
    }
    if (n16 > 0) {
        std::string again = "<,";
        for (int i = 0; i < n16; ++i) {
            again += std::to_string(many[i]) + ",";
        }
        again += ">";
        int32_t reread[16] = {};
        Require(ParseBracketNumbers(again, reread, 16) == n16);
        for (int i = 0; i < n16; ++i) {
            Require(reread[i] == many[i]);
        }
    }

    const ControlDataMsg msg = ParseControlData(control);
    Require(control.empty() ? msg.start == 0 : msg.start == control[0] || msg.start == 0);
    // The raw payload too: the reader must stand any length.
    (void)ParseControlData(raw);
    return 0;
}
