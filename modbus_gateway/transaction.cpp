/*
 * Carries one RTU query to its Modbus TCP server and brings the answer, or an exception, back to
 * the serial master. TransactionThread finds the server entry by slave id, takes that server's
 * lock, connects if the entry holds no connection, runs the exchange and writes the result to the
 * serial line. Entries with the same address and port share a lock, so their exchanges run one
 * after another. MakeConnectionLocks must have run before the first such thread, because the
 * threads look their lock up in the map without guarding it. Each way out of the thread posts the
 * transaction id to the shared finished list once.
 */
#include "modbus_gateway/transaction.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>

#include "io/modbus_rtu_frame.h"
#include "modbus_gateway/gateway_log.h"
#include "modbus_gateway/rtu_frames.h"
#include "modbus_gateway/tcp_client.h"

namespace gw::gateway {

namespace {

// Roomy for each use below: a Modbus TCP frame has at most 260 bytes and an RTU frame 256.
constexpr size_t kBufferSize = 512;

// The index is printed under the same lock as the push; otherwise another thread's push could
// change the size in between.
void AddFinished(GatewayShared& shared, uint16_t id, bool trace_id) {
    std::lock_guard<std::mutex> lock(shared.threadListMutex);
    if (trace_id) {
        std::printf("commandData->transactionId %d\n", id);
    }
    shared.finished.push_back(id);
    std::printf("Add threadNumber[%zu] %d\n", shared.finished.size() - 1, id);
}

// Level 2 is left out on purpose of the condition: it gets the one-line results but no hex dumps.
bool ExceptionDumpLevel() {
    const int32_t level = g_logLevel.load();
    return level == 1 || level >= 3;
}

// Exception `code` to the master, with its log lines; a broadcast gets the
// log lines only.
void AnswerException(GatewayShared& shared, const CommandData& query, uint8_t code) {
    uint8_t exception[kExceptionLength];
    BuildRtuException(query.slaveId, query.functionCode, code, exception);
    const bool answered = query.slaveId != kBroadcastSlave;
    if (answered) {
        shared.serial->WriteFrame(exception, sizeof exception);
    }
    const TcpClientConfig& client = shared.tcp->clients[query.slaveId];
    if (g_logLevel.load() >= 1) {
        LogPrintf("Transaction ID %d - Client IP %s - Client Port %d - Slave ID %d :%s \n",
                  query.transactionId, client.clientIP.c_str(), client.clientPort, client.slaveID,
                  code == kGatewayPathUnavailable ? "TCP connection establishment failure"
                                                  : "TCP server Failed to respond");
    }
    if (answered && ExceptionDumpLevel()) {
        LogHexDump(query.transactionId, "Responded serial port with exception payload", exception,
                   sizeof exception);
    }
}

// Takes the lock of the query's server. False, with the lock not held, when
// the query had to wait behind other transactions for longer than one
// attempt cycle: its master has stopped waiting for it.
bool LockServerInTime(std::unique_lock<std::mutex>& lock, const TransactionArgs& args,
                      const TcpClientConfig& client) {
    // A free server is taken without looking at the query's age, so lateness counts only for a
    // query that had to wait.
    if (lock.try_lock()) {
        return true;
    }
    // This wait has no limit of its own; whether it took too long is judged once the lock is held.
    lock.lock();
    // Measured from when the query was accepted, so time spent before this thread reached the lock
    // counts as well.
    const int64_t waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - args.accepted)
                               .count();
    const int64_t cycle = AttemptCycleMs(*args.shared->tcp, client);
    // With 3 attempts of 1000 ms, a query aged 3000 ms still goes out and one aged 3001 ms is
    // dropped.
    if (waited <= cycle) {
        return true;
    }
    // Released before logging, so the next waiting transaction is not held up.
    lock.unlock();
    if (g_logLevel.load() >= 1) {
        LogPrintf(
            "Transaction ID %d - Client IP %s - Client Port %d - Slave ID %d :Query waited %lld ms "
            "for the TCP server, longer than one attempt cycle of %lld ms: dropped unanswered \n",
            args.query.transactionId, client.clientIP.c_str(), client.clientPort, client.slaveID,
            static_cast<long long>(waited), static_cast<long long>(cycle));
    }
    return false;
}

}  // namespace

int64_t AttemptCycleMs(const TcpPortConfig& tcp, const TcpClientConfig& client) {
    // The cast comes before the multiplication to make the product 64-bit; a negative product
    // counts as 0.
    const int64_t cycle = static_cast<int64_t>(tcp.noOfRetries) * client.responseWaitTime;
    return cycle > 0 ? cycle : 0;
}

std::string ServerKey(const TcpClientConfig& client) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &client.address, text, sizeof text);
    return std::string(text) + ":" + std::to_string(client.clientPort);
}

void MakeConnectionLocks(GatewayShared& shared) {
    for (const TcpClientConfig& client : shared.tcp->clients) {
        if (client.clientPort != -1) {
            // Indexing inserts an empty pointer for a new key. A second slave id behind the same
            // server finds the mutex already there and keeps it.
            auto& lock = shared.connectionLocks[ServerKey(client)];
            if (!lock) {
                lock = std::make_unique<std::mutex>();
            }
        }
    }
}

void* TransactionThread(void* raw) {
    // Takes ownership of the arguments, which must come from new; each return below frees them.
    std::unique_ptr<TransactionArgs> args(static_cast<TransactionArgs*>(raw));
    GatewayShared& shared = *args->shared;
    const CommandData& query = args->query;
    const uint16_t id = query.transactionId;

    std::printf("Thread for Transaction ID %d started\n", id);
    TcpClientConfig& client = shared.tcp->clients[query.slaveId];
    std::printf("Client Details: \nSlave ID : %d\nClient IP: %s\n", client.slaveID,
                client.clientIP.c_str());

    // Has to come before the lock lookup: MakeConnectionLocks makes no lock for an entry without a
    // port, and at() would throw. The master gets no exception here, and the failure count stays
    // as it is.
    if (client.clientPort == -1) {
        {
            std::lock_guard<std::mutex> lock(shared.threadListMutex);
            shared.finished.push_back(id);
        }
        if (g_logLevel.load() >= 1) {
            LogPrintf("Transaction ID %d - Slave ID %d :Unconfigured Query \n", id, client.slaveID);
        }
        return nullptr;
    }

    std::unique_lock<std::mutex> lock(*shared.connectionLocks.at(ServerKey(client)),
                                      std::defer_lock);
    // A dropped query gets no exception on the line, but it does count as a failure.
    if (!LockServerInTime(lock, *args, client)) {
        std::printf("Transaction ID %d waited too long for its TCP server: dropped\n", id);
        AddFinished(shared, id, false);
        ++shared.windowFailures;
        return nullptr;
    }
    uint8_t answer[kBufferSize];
    int r = -1;
    {  // under the server's lock: the entry's connection and the exchange
        // An answered exchange leaves the connection open for the next query to this entry, and a
        // failed one empties the owner, so the next query connects again.
        if (client.sockfd == -1) {
            std::printf("client Socket fd for thread %d: %d\n", id, -1);
            client.sockfd.reset(ConnectWithTimeout(
                MakeServerAddress(client.address, client.clientPort), client.connectionTimeout));
            std::printf("client Socket fd : %d\n", client.sockfd.get());
            if (client.sockfd == -1) {
                std::puts(
                    "Failed to establish connection with tcp server\nSending RTU payload with "
                    "Exception to RTU master");
                AnswerException(shared, query, kGatewayPathUnavailable);
                {
                    // Taken while the server's lock is still held. Code that holds threadListMutex
                    // must therefore not wait for a server's lock, or the two could deadlock.
                    std::lock_guard<std::mutex> list(shared.threadListMutex);
                    shared.finished.push_back(id);
                }
                ++shared.windowFailures;
                return nullptr;
            }
        }
        std::printf(
            "Query Info :\nSlave Id = %d \nFunction Code = %d\nStart Register = %d\nNumber of "
            "Registers = %d\n",
            query.slaveId, query.functionCode, query.startAddress, query.quantity);
        uint8_t request[kBufferSize];
        const size_t length = BuildMbapQuery(query, request);
        if (g_logLevel.load() >= 3) {
            LogHexDump(id, "Sending Query to the TCP Server", request, length);
        }
        Exchange exchange;
        exchange.attempts = shared.tcp->noOfRetries;
        exchange.delay_ms = shared.tcp->delayBetweenConnectionRequest;
        exchange.wait_ms = client.responseWaitTime;
        // Must be the id that the request carries, as answers with another one are dropped.
        exchange.transaction_id = id;
        r = SendQueryReceiveResponse(client.sockfd, exchange, request, length, answer,
                                     sizeof answer);
        // Released before the serial write, so another query can use the server while this answer
        // goes out.
        lock.unlock();
    }

    uint8_t rtu[kBufferSize];
    // The check on r keeps a -1 from being cast to a huge length. The answer gets the query's
    // slave id in place of the server's unit id.
    const size_t m =
        r > 0 ? TcpToRtuResponse(answer, static_cast<size_t>(r), query.slaveId, rtu) : 0;
    if (m == 0) {
        // No answer, or one without a function code: the server did not answer.
        std::puts("TCP Server Failed to respond\nSending RTU payload with Exception to RTU master");
        AnswerException(shared, query, kGatewayTargetFailed);
        AddFinished(shared, id, false);
        ++shared.windowFailures;
        return nullptr;
    }
    if (g_logLevel.load() >= 3) {
        LogHexDump(id, "Recieved response from the TCP Server", answer, static_cast<size_t>(r));
    }
    std::puts("rtu payload :");
    gw::io::PrintHexBytes(rtu, m);
    // Read once, so the branches below agree even if the level changes meanwhile.
    const int32_t level = g_logLevel.load();
    if (query.slaveId == kBroadcastSlave) {
        // Every slave on the line took a broadcast; none answers it.
        if (level >= 1) {
            LogPrintf("Transaction ID %d - Slave ID %d :Broadcast carried out, not answered \n", id,
                      query.slaveId);
        }
    } else if (shared.serial->WriteFrame(rtu, m) >= static_cast<long>(m)) {
        std::puts("Data written to Serial port");
    }
    if (level == 2) {
        LogPrintf(
            "Transaction ID %d - Client IP %s - Client Port %d - Slave ID %d :TCP Transaction "
            "Success \n",
            id, client.clientIP.c_str(), client.clientPort, client.slaveID);
    } else if (level >= 3) {
        LogHexDump(id, "Responded serial port with buffer", rtu, m);
    }
    AddFinished(shared, id, true);
    // The query refers into these arguments, so nothing after this may use it. The thread itself
    // runs on for about 100 ms after its id was posted as finished.
    args.reset();
    usleep(100000);
    return nullptr;
}

}  // namespace gw::gateway
