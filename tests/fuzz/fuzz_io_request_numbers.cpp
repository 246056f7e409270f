// Drives the request text reader shared by the temperature service (its data
// and temperature requests), the SNMP poller and the RS232 poller with
// arbitrary payloads. The numbers are read up to the first field that is not
// a whole 32-bit number: a longer read must start with the numbers of a
// shorter one, and the numbers written back as a request must read the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/request_text.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using gwfuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string payload(reinterpret_cast<const char*>(data), size);
    // As the temperature service (2), the pollers (4) and a long read.
    const std::vector<int32_t> two = gw::records::RequestNumbers(payload, 2);
    const std::vector<int32_t> four = gw::records::RequestNumbers(payload, 4);
    const std::vector<int32_t> all = gw::records::RequestNumbers(payload, 64);
    Require(two.size() <= 2 && four.size() <= 4 && all.size() <= 64);
    Require(two.size() == (four.size() < 2 ? four.size() : 2));
    Require(four.size() == (all.size() < 4 ? all.size() : 4));
    for (size_t i = 0; i < four.size(); ++i) {
        Require(four[i] == all[i] && (i >= two.size() || two[i] == all[i]));
    }
    std::string again = "<";
    for (const int32_t n : all) {
        again += "," + std::to_string(n);
    }
    again += ",>";
    Require(gw::records::RequestNumbers(again, 64) == all);
    Require(gw::records::RequestNumbers(payload, 0).empty());
    return 0;
}
