// Drives the alarm trigger's reading of the watched register: the register
// text of the last register a poll read (either function code, and any code
// a configuration might hold), the state taken back from that text, and the
// RegisterChangeRecord. The state must be the low four bits of the register
// the meter sent; and the state reader must stand any text.
//
// Input: the function code (one byte), then 16-bit registers, high byte first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "alarm_trigger/swandel_poll.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using namespace gw::alarm;

using gwfuzz::Require;

std::unique_ptr<RS485PortConfig> Port() {
    auto port = std::make_unique<RS485PortConfig>();
    port->C8StartMark = "<";
    port->C8EndMark = ">";
    port->i32_MeterID = 2;
    port->MeterID[1] = 9;
    port->InterfaceID[1] = 1;
    return port;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<RS485PortConfig> port = Port();
    if (size < 1) {
        return 0;
    }
    const int32_t function_code = data[0] < 0xF0 ? data[0] % 5 : static_cast<int8_t>(data[0]);
    for (size_t i = 1; i + 1 < size; i += 2) {
        const uint16_t value = static_cast<uint16_t>((data[i] << 8) | data[i + 1]);
        const std::string text = RegisterText(function_code, value);
        Require(StateOf(text) == (value & 0xFu));
        const std::string record = ChangeRecord(*port, text);
        Require(record == "<,1,9,\"" + text + "\",>");
    }
    const std::string any(reinterpret_cast<const char*>(data + 1), size - 1);
    Require(StateOf(any) <= 0xF);
    return 0;
}
