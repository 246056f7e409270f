// Drives the Modbus gateway's reading of a Modbus TCP answer with an
// arbitrary byte stream from the server: the query goes out and the answer
// is read back whole (MBAP header, then the length it gives, answers to
// earlier transactions skipped) over one end of a local socket pair whose
// other end plays the server and closes after its bytes. A read answer must
// carry the query's transaction id, protocol 0 and the length of its header;
// the RTU answer made of it must fit the gateway's buffer and carry the
// answer's PDU with a correct CRC.
//
// Input: the transaction id (2 bytes, high first), the slave id, the number
// of attempts (mod 3, plus 1), then the server's bytes.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "io/modbus_rtu_frame.h"
#include "modbus_gateway/rtu_frames.h"
#include "modbus_gateway/tcp_client.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using namespace gw::gateway;

using gwfuzz::Require;

// The gateway's answer and RTU buffers.
constexpr size_t kBuffer = 512;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 60000) {
        return 0;
    }
    Exchange exchange;
    exchange.transaction_id = static_cast<uint16_t>((data[0] << 8) | data[1]);
    exchange.attempts = 1 + data[3] % 3;
    exchange.wait_ms = 0;
    exchange.delay_ms = 0;
    CommandData query;
    query.transactionId = exchange.transaction_id;
    query.slaveId = data[2];
    query.functionCode = 3;
    query.quantity = 2;
    uint8_t request[kBuffer];
    const size_t request_length = BuildMbapQuery(query, request);

    int fds[2];
    Require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
    const size_t stream = size - 4;
    Require(write(fds[1], data + 4, stream) == static_cast<ssize_t>(stream));
    Require(shutdown(fds[1], SHUT_WR) == 0);

    std::vector<uint8_t> answer(kBuffer);
    const int r = SendQueryReceiveResponse(fds[0], exchange, request, request_length, answer.data(),
                                           answer.size());
    if (r > 0) {
        close(fds[0]);  // the exchange closes it only on a failure
    }
    // The server end got the query whole.
    std::vector<uint8_t> got(request_length + 1);
    Require(recv(fds[1], got.data(), got.size(), MSG_DONTWAIT) ==
            static_cast<ssize_t>(request_length));
    Require(std::memcmp(got.data(), request, request_length) == 0);
    close(fds[1]);
    if (r <= 0) {
        Require(r == -1);
        return 0;
    }

    const size_t length = static_cast<size_t>(r);
    Require(length >= 8 && length <= kBuffer);
    Require(((answer[0] << 8) | answer[1]) == exchange.transaction_id);
    Require(answer[2] == 0 && answer[3] == 0);
    Require(static_cast<size_t>((answer[4] << 8) | answer[5]) == length - 6);

    std::vector<uint8_t> rtu(kBuffer);
    const size_t m = TcpToRtuResponse(answer.data(), length, query.slaveId, rtu.data());
    Require(m == length - 4 && m <= kBuffer);
    Require(rtu[0] == query.slaveId);
    Require(std::memcmp(rtu.data() + 1, answer.data() + kMbapHeaderLength,
                        length - kMbapHeaderLength) == 0);
    const uint16_t crc = gw::io::ModbusCRC16(rtu.data(), m - 2);
    Require(rtu[m - 2] == (crc >> 8) && rtu[m - 1] == (crc & 0xFFu));
    return 0;
}
