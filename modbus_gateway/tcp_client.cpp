#include "modbus_gateway/tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "modbus_gateway/rtu_frames.h"

namespace gw::gateway {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, never below 0.
int Remaining(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// poll for `events` until `deadline`; EINTR waits on. >0 ready, 0 time-out,
// -1 error.
int WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        struct pollfd pfd = {fd, events, 0};
        const int ready = poll(&pfd, 1, Remaining(deadline));
        if (ready >= 0 || errno != EINTR) {
            return ready;
        }
    }
}

// Sends all of `bytes` before `deadline`. False on an error (EPIPE after a
// reset among them) or when the time is up.
bool SendAll(int fd, const uint8_t* bytes, size_t length, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < length) {
        const ssize_t n = send(fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            WaitFor(fd, POLLOUT, deadline) > 0) {
            continue;
        }
        return false;
    }
    return true;
}

uint16_t Word(const uint8_t* bytes) {
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

}  // namespace

struct sockaddr_in MakeServerAddress(const struct in_addr& address, int32_t port) {
    struct sockaddr_in server {};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    server.sin_addr = address;
    return server;
}

int ConnectWithTimeout(const struct sockaddr_in& address, int32_t timeout_s) {
    // Owned until it is handed over connected: every failure below closes it.
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        std::perror("Socket creation failed");
        return -1;
    }
    if (connect(fd.get(), reinterpret_cast<const struct sockaddr*>(&address), sizeof address) ==
        0) {
        return fd.release();
    }
    if (errno != EINPROGRESS) {
        std::perror("Connection failed");
        return -1;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(timeout_s > 0 ? timeout_s : 0);
    const int ready = WaitFor(fd.get(), POLLOUT, deadline);
    if (ready < 0) {
        std::perror("Select error");
        return -1;
    }
    if (ready == 0) {
        std::puts("Connection timeout");
        return -1;
    }
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &pending, &length) != 0 || pending != 0) {
        errno = pending != 0 ? pending : errno;
        std::perror("Connection failed");
        return -1;
    }
    return fd.release();
}

int CheckConnection(int fd) {
    if (fd < 0) {
        errno = EBADF;  // poll would skip it and report a quiet second
        std::perror("select");
        return -1;
    }
    // poll rather than select: a descriptor above FD_SETSIZE must not
    // overrun an fd_set.
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    struct pollfd pfd = {fd, POLLIN, 0};
    int ready = 0;
    do {
        pfd.revents = 0;
        ready = poll(&pfd, 1, Remaining(deadline));
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && (pfd.revents & POLLNVAL) != 0) {
        errno = EBADF;
        ready = -1;
    }
    if (ready < 0) {
        std::perror("select");
        return -1;
    }
    if (ready == 0) {
        return 1;  // quiet for a second: nothing says it is gone
    }
    uint8_t byte = 0;
    for (;;) {
        const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            return 1;  // an answer waits to be read: the connection stands
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return 1;
        }
        return 0;  // end of stream, or a reset or other error pending on it
    }
}

int CloseTcpConnection(int fd) {
    if (close(fd) != 0) {
        std::perror("Error closing TCP connection");
        return -1;
    }
    return 0;
}

namespace {

// The exchange on `fd`; -1 on every failure, the descriptor left to its owner.
int ExchangeOn(int fd, const Exchange& exchange, const uint8_t* query, size_t query_length,
               uint8_t* answer, size_t capacity) {
    const int wait_ms = (exchange.wait_ms > 0 ? exchange.wait_ms : 0) + 10;
    // What has come of the answer so far. It carries over to the next
    // attempt: the stream goes on where the last wait stopped reading it.
    size_t have = 0;
    for (int32_t i = 0; i < exchange.attempts; ++i) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
        if (WaitFor(fd, POLLOUT, deadline) <= 0) {
            std::printf(" select failed at attempt %d", i);
            continue;
        }
        if (!SendAll(fd, query, query_length, deadline)) {
            std::printf("Error Sending Query to the Server at attempt %d\n", i);
            continue;
        }
        bool next_attempt = false;
        while (!next_attempt) {
            // The MBAP header first, then as many bytes as its length field says.
            size_t wanted = kMbapHeaderLength;
            if (have >= kMbapHeaderLength) {
                const size_t length = Word(answer + 4);
                if (length < 2 || 6 + length > capacity) {
                    std::printf("No Modbus TCP answer from the server on attempt %d\n", i);
                    return -1;
                }
                wanted = 6 + length;
            }
            if (have >= wanted) {
                if (Word(answer) == exchange.transaction_id && Word(answer + 2) == 0) {
                    return static_cast<int>(wanted);
                }
                // An answer to an earlier request: not this query's.
                have = 0;
                continue;
            }
            if (WaitFor(fd, POLLIN, deadline) <= 0) {
                std::printf(" no TCP response received on attempt %d\n", i);
                next_attempt = true;
                break;
            }
            const ssize_t n = recv(fd, answer + have, wanted - have, 0);
            if (n > 0) {
                have += static_cast<size_t>(n);
            } else if (n == 0) {
                std::printf("Server closed the connection on attempt %d\n", i);
                return -1;
            } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                std::printf("Error receiving data from server on attempt %d", i);
                usleep(static_cast<useconds_t>(exchange.delay_ms > 0 ? exchange.delay_ms : 0) *
                       1000u);
                next_attempt = true;
            }
        }
    }
    return -1;
}

}  // namespace

int SendQueryReceiveResponse(UniqueFd& connection, const Exchange& exchange, const uint8_t* query,
                             size_t query_length, uint8_t* answer, size_t capacity) {
    const int r = ExchangeOn(connection.get(), exchange, query, query_length, answer, capacity);
    if (r < 0) {
        // A connection the exchange gave up on is not used again: the next
        // transaction connects afresh.
        connection.reset();
    }
    return r;
}

int SendQueryReceiveResponse(int fd, const Exchange& exchange, const uint8_t* query,
                             size_t query_length, uint8_t* answer, size_t capacity) {
    UniqueFd connection(fd);
    const int r =
        SendQueryReceiveResponse(connection, exchange, query, query_length, answer, capacity);
    connection.release();  // still open after an answer: the caller's again
    return r;
}

}  // namespace gw::gateway
