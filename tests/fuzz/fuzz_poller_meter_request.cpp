// Drives the meter poller's request readers with arbitrary payloads: the
// field splitting every request goes through, the read/write form test, and
// the write request check that stands between a request and a Modbus write
// to a meter. Whatever the check lets through must be writable: a line and a
// slave that are configured, a supported function code, a count and values
// within the protocol's limits, and addresses within 0..65535.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "meter_poller/meter_writes.h"
#include "meter_poller/request_fields.h"
#include "meter_poller/send_params.h"
#include "records/record_tokens.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using namespace gw::meter;

using gwfuzz::Require;

// Line 1: slaves 1, 5, 247 and 5 again (the last match counts); line 2: slave 2.
std::unique_ptr<SendParams> Meters() {
    auto params = std::make_unique<SendParams>();
    const int slaves[] = {1, 5, 247, 5};
    RS485PortConfig& line1 = params->RS485PortConfig[0];
    line1.i32_NumberOfMeters = 4;
    for (int i = 0; i < 4; ++i) {
        line1.Meters[i].SlaveID = slaves[i];
        line1.Meters[i].MeterID = i + 1;
    }
    RS485PortConfig& line2 = params->RS485PortConfig[1];
    line2.i32_NumberOfMeters = 1;
    line2.Meters[0].SlaveID = 2;
    line2.Meters[0].MeterID = 1;
    return params;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The write check prints every field it reads.
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<SendParams> params = Meters();
    const std::string payload(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> fields = gw::records::SplitFields(payload);
    Require(!fields.empty());
    size_t length = fields.size() - 1;  // the commas
    for (const std::string& f : fields) {
        length += f.size();
    }
    Require(length == payload.size());
    const size_t count = RequestFieldCount(payload);
    Require(count < fields.size() || (count == 0 && fields.size() == 1));
    Require(!(IsReadRequestForm(payload) && IsWriteRequestForm(payload)));

    WriteRequest request;
    const std::string reason = ParseWriteRequest(*params, payload, request);
    Require(request.command.size() <= 99);
    Require(request.values.size() <= kMaxWriteValues);
    if (!reason.empty()) {
        return 0;
    }
    Require(request.line == 1 || request.line == 2);
    Require(request.slave >= 1 && request.slave <= 247);
    const RS485PortConfig& port = params->RS485PortConfig[request.line - 1];
    Require(request.meter >= 1 && request.meter <= port.i32_NumberOfMeters);
    Require(port.Meters[request.meter - 1].SlaveID == request.slave);
    const int32_t fc = request.function_code;
    Require(fc == 5 || fc == 6 || fc == 15 || fc == 16);
    Require(request.count >= 1 && request.count <= kMaxWriteValues);
    Require(fc != 16 || request.count <= kMaxWriteRegisters);
    Require(!request.values.empty() && request.values.size() <= static_cast<size_t>(request.count));
    const int64_t first = (fc == 6 || fc == 16) ? int64_t{request.start_register} - 40001
                                                : int64_t{request.start_register};
    const int64_t written = (fc == 5 || fc == 6) ? 1 : static_cast<int64_t>(request.values.size());
    Require(first >= 0 && first + written - 1 <= 65535);
    return 0;
}
