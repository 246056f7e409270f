// Drives the check of a Modbus RTU read answer, as the RS232 poller makes it
// of whatever its device sends back, and the RS232DataRecord built from an
// answer that passed: the register bytes between the byte count and the CRC
// become the record's data text. An answer passes only when its length, CRC,
// slave, function code and byte count all match the request; the request
// frame itself must be one the Modbus gateway takes as a valid query.
//
// Input: slave, function code, register count (mod 126), a mode byte (bit 0:
// append the answer's correct CRC), then the answer bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/modbus_rtu_frame.h"
#include "modbus_gateway/rtu_frames.h"
#include "rs232_poller/rs232_reads.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using gwfuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using gw::io::AnswerCheck;
    if (size < 4) {
        return 0;
    }
    gw::rs232::RS232Device device;
    device.SlaveID = data[0];
    device.i32_FunctionalCode = data[1];
    device.i32_NumberOfRegisters = static_cast<uint16_t>(data[2] % 126);
    device.StartRegister = static_cast<uint16_t>(data[2] * 251u);
    device.MeterID = 7;
    device.i8_Model = "EM";
    std::vector<uint8_t> answer(data + 4, data + size);
    if ((data[3] & 1u) != 0) {
        const uint16_t crc = gw::io::ModbusCRC16(answer.data(), answer.size());
        answer.push_back(static_cast<uint8_t>(crc >> 8));
        answer.push_back(static_cast<uint8_t>(crc & 0xFFu));
    }

    uint8_t request[gw::io::kReadRequestLength];
    gw::io::BuildModbusReadRequest(device.SlaveID, device.i32_FunctionalCode, device.StartRegister,
                                   device.i32_NumberOfRegisters, request);
    if (device.i32_FunctionalCode >= 1 && device.i32_FunctionalCode <= 4) {
        Require(gw::gateway::ValidateRtuQuery(request, sizeof request) == 0);
    }

    const AnswerCheck check = gw::io::CheckReadAnswer(
        answer.empty() ? nullptr : answer.data(), answer.size(), device.SlaveID,
        device.i32_FunctionalCode, device.i32_NumberOfRegisters);
    Require(gw::io::AnswerCheckText(check) != nullptr);
    gw::records::IoFixedPacketConfig fp;
    fp.Registerstartmark = "{";
    fp.Registerendmark = "}";
    fp.FailureDataCharacter = "NA";
    fp.SiteIDEnable = 1;
    fp.SiteID = "SITE";
    if (check != AnswerCheck::kOk) {
        // The failure record's data text: no byte of the answer goes in.
        Require(gw::rs232::DataText(false, device, fp, {}).compare(0, 4, "\"0\",") == 0);
        return 0;
    }
    const size_t expected = gw::io::ReadAnswerLength(device.i32_NumberOfRegisters);
    Require(answer.size() == expected && answer[0] == device.SlaveID &&
            answer[1] == device.i32_FunctionalCode &&
            answer[2] == 2u * device.i32_NumberOfRegisters);
    // What the poller keeps of a passed answer.
    const std::vector<uint8_t> registers(answer.begin() + 3,
                                         answer.begin() + static_cast<long>(expected) - 2);
    const std::string text = gw::rs232::DataText(true, device, fp, registers);
    Require(text.compare(0, 6, "\"255\",") == 0);
    gw::rs232::RecordHeader header;
    header.device_number = 1;
    header.interface_id = 1;
    const std::string record = gw::rs232::BuildRS232Record(header, device, fp, text, "stamp");
    Require(record.find(text) != std::string::npos);
    return 0;
}
