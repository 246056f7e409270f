// One transaction thread per accepted query: the query goes to the Modbus
// TCP server configured for its slave id over the connection kept for that
// client entry, and the answer (or exception 0A / 0B) goes back on the
// serial line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "modbus_gateway/gateway_serial.h"
#include "modbus_gateway/gateway_types.h"

namespace gw::gateway {

// What the serial master loop and the transaction threads share.
struct GatewayShared {
    TcpPortConfig* tcp = nullptr;     // read-only once the loop runs, but each sockfd
    GatewaySerial* serial = nullptr;  // the line the answers go out on

    // Failures since the last overview: loop and threads add to it.
    std::atomic<int16_t> windowFailures{0};

    // Finished transactions the loop has still to join.
    std::mutex threadListMutex;
    std::vector<uint16_t> finished;

    // One lock per exact server address ("a.b.c.d:port"): transactions to
    // one server run one after the other, and a client entry's sockfd is
    // only used under its server's lock. Made before the loop starts; the
    // map is never changed afterwards.
    std::map<std::string, std::unique_ptr<std::mutex>> connectionLocks;
};

// The server address text of a configured client entry ("127.0.0.1:1502").
std::string ServerKey(const TcpClientConfig& client);

// Makes the lock of every configured server address.
void MakeConnectionLocks(GatewayShared& shared);

// What a transaction thread is started with; the thread owns and frees it.
struct TransactionArgs {
    GatewayShared* shared = nullptr;
    CommandData query;
    // When the serial master loop took the query off the line.
    std::chrono::steady_clock::time_point accepted = std::chrono::steady_clock::now();
};

// How long a query may wait behind other transactions for its server: one
// full attempt cycle (noOfRetries x responseWaitTime, in milliseconds, never
// below 0). A master that waited that long has given up on the query, so an
// answer sent after it would be taken for the answer to its next query.
int64_t AttemptCycleMs(const TcpPortConfig& tcp, const TcpClientConfig& client);

// transaction_thread (pthread entry): carries one query out and adds its id
// to the finished list. Returns nullptr on every path. A broadcast (slave id
// 0) is carried out but never answered on the line; a query that had to wait
// for its server longer than AttemptCycleMs is dropped unanswered with a log
// line (at LogLevel 1 or more) and counts as a failure.
void* TransactionThread(void* args);

}  // namespace gw::gateway
