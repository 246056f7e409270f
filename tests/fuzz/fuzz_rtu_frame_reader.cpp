// Drives the reading of one RTU frame off a serial line by silence, as the
// Modbus gateway takes the master's queries, with arbitrary bytes on a pipe
// that stands in for the line (the far end is closed once the bytes are
// written). The reader must keep the first kMaxRtuFrame bytes as they came,
// drop the rest and say so; the gateway then judges the frame.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "io/rtu_frame_reader.h"
#include "modbus_gateway/rtu_frames.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using gwfuzz::Require;

// The gateway's line settings: any baud rate, data bits, parity and stop
// bits give a silence of at least the protocol's 1750 us.
void CheckSilence(const uint8_t* data, size_t size) {
    if (size < 4) {
        return;
    }
    const int32_t baud = static_cast<int32_t>((data[0] << 16) | (data[1] << 8) | data[2]) -
                         (1 << 22);  // negative rates too
    const uint32_t us = gw::io::RtuFrameSilenceMicros(baud, data[3] % 12 - 2, (data[3] & 0x10) != 0,
                                                      (data[3] >> 5) - 2);
    Require(us >= 1750);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 60000) {
        return 0;  // more than a pipe holds without a reader
    }
    CheckSilence(data, size);
    int fds[2];
    Require(pipe2(fds, O_CLOEXEC) == 0);
    Require(write(fds[1], data, size) == static_cast<ssize_t>(size));
    close(fds[1]);

    constexpr size_t kCapacity = gw::io::kMaxRtuFrame;
    std::vector<uint8_t> buffer(kCapacity);
    bool overlong = true;
    const int n = gw::io::ReadRtuFrame(fds[0], buffer.data(), kCapacity, 0, 1750, &overlong);
    close(fds[0]);
    const size_t kept = size < kCapacity ? size : kCapacity;
    Require(n == static_cast<int>(kept));
    Require(overlong == (size > kCapacity));
    Require(std::memcmp(buffer.data(), data, kept) == 0);

    // The serial layer hands an overlong frame on as one byte longer than
    // the buffer; the loop judges such a frame by its function code alone.
    if (n >= 1) {
        const int verdict = overlong ? (gw::gateway::SupportedFunctionCode(buffer[1]) ? -1 : 1)
                                     : gw::gateway::ValidateRtuQuery(buffer.data(), kept);
        Require(verdict >= -1 && verdict <= 1);
    }
    return 0;
}
