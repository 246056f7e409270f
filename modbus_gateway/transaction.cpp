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

constexpr size_t kBufferSize = 512;

void AddFinished(GatewayShared& shared, uint16_t id, bool trace_id) {
    std::lock_guard<std::mutex> lock(shared.threadListMutex);
    if (trace_id) {
        std::printf("commandData->transactionId %d\n", id);
    }
    shared.finished.push_back(id);
    std::printf("Add threadNumber[%zu] %d\n", shared.finished.size() - 1, id);
}

bool ExceptionDumpLevel() {
    const int32_t level = g_logLevel.load();
    return level == 1 || level >= 3;
}

// Exception `code` to the master, with its log lines.
void AnswerException(GatewayShared& shared, const CommandData& query, uint8_t code) {
    uint8_t exception[kExceptionLength];
    BuildRtuException(query.slaveId, query.functionCode, code, exception);
    shared.serial->WriteFrame(exception, sizeof exception);
    const TcpClientConfig& client = shared.tcp->clients[query.slaveId];
    if (g_logLevel.load() >= 1) {
        LogPrintf("Transaction ID %d - Client IP %s - Client Port %d - Slave ID %d :%s \n",
                  query.transactionId, client.clientIP.c_str(), client.clientPort, client.slaveID,
                  code == kGatewayPathUnavailable ? "TCP connection establishment failure"
                                                  : "TCP server Failed to respond");
    }
    if (ExceptionDumpLevel()) {
        LogHexDump(query.transactionId, "Responded serial port with exception payload", exception,
                   sizeof exception);
    }
}

}  // namespace

std::string ServerKey(const TcpClientConfig& client) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &client.address, text, sizeof text);
    return std::string(text) + ":" + std::to_string(client.clientPort);
}

void MakeConnectionLocks(GatewayShared& shared) {
    for (const TcpClientConfig& client : shared.tcp->clients) {
        if (client.clientPort != -1) {
            auto& lock = shared.connectionLocks[ServerKey(client)];
            if (!lock) {
                lock = std::make_unique<std::mutex>();
            }
        }
    }
}

void* TransactionThread(void* raw) {
    std::unique_ptr<TransactionArgs> args(static_cast<TransactionArgs*>(raw));
    GatewayShared& shared = *args->shared;
    const CommandData& query = args->query;
    const uint16_t id = query.transactionId;

    std::printf("Thread for Transaction ID %d started\n", id);
    TcpClientConfig& client = shared.tcp->clients[query.slaveId];
    std::printf("Client Details: \nSlave ID : %d\nClient IP: %s\n", client.slaveID,
                client.clientIP.c_str());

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

    std::mutex& server_lock = *shared.connectionLocks.at(ServerKey(client));
    uint8_t answer[kBufferSize];
    int r = -1;
    {
        std::lock_guard<std::mutex> lock(server_lock);
        if (client.sockfd == -1) {
            std::printf("client Socket fd for thread %d: %d\n", id, -1);
            client.sockfd = ConnectWithTimeout(MakeServerAddress(client.address, client.clientPort),
                                               client.connectionTimeout);
            std::printf("client Socket fd : %d\n", client.sockfd);
            if (client.sockfd == -1) {
                std::puts(
                    "Failed to establish connection with tcp server\nSending RTU payload with "
                    "Exception to RTU master");
                AnswerException(shared, query, kGatewayPathUnavailable);
                {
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
        exchange.transaction_id = id;
        r = SendQueryReceiveResponse(client.sockfd, exchange, request, length, answer,
                                     sizeof answer);
        if (r < 1) {
            client.sockfd = -1;  // closed by the exchange
        }
    }

    uint8_t rtu[kBufferSize];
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
    if (shared.serial->WriteFrame(rtu, m) >= static_cast<long>(m)) {
        std::puts("Data written to Serial port");
    }
    const int32_t level = g_logLevel.load();
    if (level == 2) {
        LogPrintf(
            "Transaction ID %d - Client IP %s - Client Port %d - Slave ID %d :TCP Transaction "
            "Success \n",
            id, client.clientIP.c_str(), client.clientPort, client.slaveID);
    } else if (level >= 3) {
        LogHexDump(id, "Responded serial port with buffer", rtu, m);
    }
    AddFinished(shared, id, true);
    args.reset();
    usleep(100000);
    return nullptr;
}

}  // namespace gw::gateway
