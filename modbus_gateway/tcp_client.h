// The gateway's Modbus TCP client side: connecting to a server with a
// bounded wait, and one exchange of a request and its answer with a
// configured number of attempts.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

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
// carried no Modbus TCP frame; the descriptor is closed on every -1.
int SendQueryReceiveResponse(int fd, const Exchange& exchange, const uint8_t* query,
                             size_t query_length, uint8_t* answer, size_t capacity);

}  // namespace gw::gateway
