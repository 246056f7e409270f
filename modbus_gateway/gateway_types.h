// The gateway's settings and the record of one query: plain structs filled
// once at start (the settings) or by the serial master loop (a query).
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <string>

#include "common/unique_handle.h"

namespace gw::gateway {

// Slave ids index the client table: one entry per possible id.
constexpr int kClientTableSize = 256;
// The broadcast address of Modbus RTU: every slave on the line takes the
// query and none answers it.
constexpr uint8_t kBroadcastSlave = 0;
// Transaction ids run 0 .. 1023 and wrap.
constexpr int kTransactionIds = 1024;
// At most this many transaction threads at once, whatever noOfClients says:
// a transaction id is never handed out again while its thread still runs,
// and the board's 32-bit address space holds that many stacks.
constexpr int32_t kMaxThreadsCap = 512;

// sSerialPortConfig_t: the serial line the master is on.
struct SerialPortConfig {
    std::string serialPort;  // board path of the serial device
    int32_t baudrate = 0;
    int32_t parity = 0;  // 0 none, 1 even
    int32_t databits = 0;
    int32_t stopbits = 0;
};

// sTCPClientConfig_t: the Modbus TCP server that answers one slave id.
struct TcpClientConfig {
    UniqueFd sockfd;  // the open connection (closed with its owner), none: -1; only under
                      // the server's lock
    std::string clientIP;
    int32_t slaveID = 0;
    int32_t clientPort = -1;        // -1: no server for this slave id
    int32_t responseWaitTime = 0;   // milliseconds
    int32_t connectionTimeout = 0;  // seconds
    struct in_addr address {};      // clientIP resolved at start ("ANY": 0.0.0.0)
};

// sTCPPortConfig_t: the TCP side and its client table.
struct TcpPortConfig {
    std::string adressFamily;  // kept, no effect
    int32_t noOfRetries = 0;
    int32_t delayBetweenConnectionRequest = 0;  // milliseconds
    int32_t inactivityTimeout = 0;              // kept, no effect
    int32_t maxNumberOfThreads = 0;
    int32_t noOfClients = 0;
    std::array<TcpClientConfig, kClientTableSize> clients;
};

// sCommandData_t: one query taken off the line, owned by its transaction.
struct CommandData {
    int32_t fd = -1;  // the serial descriptor the answer goes out on
    uint16_t transactionId = 0;
    uint8_t slaveId = 0;
    uint8_t functionCode = 0;
    uint16_t startAddress = 0;
    uint16_t quantity = 0;
    uint8_t byteCount = 0;
    std::array<uint8_t, 259> data{};
};

}  // namespace gw::gateway
