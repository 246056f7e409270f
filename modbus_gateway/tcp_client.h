// The gateway's Modbus TCP client side: connecting to a server with a
// bounded wait, and one exchange of a request and its answer with a
// configured number of attempts.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include "common/unique_handle.h"

namespace gw::gateway {

// make_server_address: IPv4 socket address of a resolved server address and
// port.
struct sockaddr_in MakeServerAddress(const struct in_addr& address, int32_t port);

// connect_with_timeout: a connected TCP descriptor (close-on-exec,
// non-blocking: every send and receive waits with poll first) or -1. The
// connect never waits longer than `timeout_s` seconds; perror("Socket
// creation failed"), perror("Connection failed"), perror("Select error") or
// "Connection timeout" tell why it failed.
int ConnectWithTimeout(const struct sockaddr_in& address, int32_t timeout_s);

// check_connection: whether the connection on `fd` still stands, by waiting
// at most 1 s for it to turn readable. Nothing to read within that second,
// or bytes waiting (peeked, left for the next receive), is a live connection:
// 1. The server's end of stream, a reset or another pending error on it is a
// dead one: 0. A descriptor that cannot be waited on: -1. Reads nothing off
// the connection.
int CheckConnection(int fd);

// close_tcp_connection: closes the connection on `fd`. 0, or -1 with
// perror("Error closing TCP connection") when the close fails (a descriptor
// that is not open among the causes).
int CloseTcpConnection(int fd);

// What one exchange is made of.
struct Exchange {
    int32_t attempts = 0;  // noOfRetries
    int32_t delay_ms = 0;  // pause after a failed receive
    int32_t wait_ms = 0;   // responseWaitTime: each attempt waits this + 10 ms
    uint16_t transaction_id = 0;
};

// send_query_receive_response: sends `query` (a Modbus TCP request) and
// reads its answer whole (the MBAP header, then the length it gives). An
// answer that carries another transaction id or a protocol id other than 0
// (a late answer to an earlier request) is dropped and the wait goes on.
// Sending never raises SIGPIPE: a connection the server reset is a failed
// attempt. Returns the length of the answer (> 0) in `answer`, or -1 after
// every attempt failed, the server closed the connection or the stream
// carried no Modbus TCP frame; the connection is closed (the owner left
// empty) on every -1.
int SendQueryReceiveResponse(UniqueFd& connection, const Exchange& exchange, const uint8_t* query,
                             size_t query_length, uint8_t* answer, size_t capacity);
// The same on a descriptor the caller holds: closed on every -1, left open
// after an answer.
int SendQueryReceiveResponse(int fd, const Exchange& exchange, const uint8_t* query,
                             size_t query_length, uint8_t* answer, size_t capacity);

}  // namespace gw::gateway
