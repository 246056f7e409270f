/*
 * Runs a loopback Modbus TCP server in which an accept thread hands each connection to a serving
 * thread. That thread cuts a request out of the stream by the MBAP length field, takes a copy of
 * the current mode under mode_mutex_, has Reply() build the whole answer through a socket pair,
 * and then decides how the bytes leave. A mode change therefore applies from the next request that
 * has fully arrived. Waiting threads notice stopping_ between 100 ms polls.
 */
#include "tests/support/modbus_tcp_modes.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace gwtest {

namespace {

constexpr int kHeader = 7;  // MBAP header with the unit id

// Reads exactly `length` bytes unless the peer closes, the server stops or
// an error comes first.
bool ReadExactly(int fd, uint8_t* out, size_t length, const std::atomic<bool>& stopping) {
    size_t have = 0;
    while (have < length) {
        if (stopping) {
            return false;
        }
        // The short slice leads back to the stopping_ check even when the peer stays quiet.
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, 100);
        if (ready == 0) {
            continue;
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A stream may deliver any part of what was asked: if 2 of 6 bytes come first, the next
        // round asks for 4 at out + 2. A result of 0 means the peer closed.
        const ssize_t n = recv(fd, out + have, length - have, 0);
        if (n <= 0) {
            return false;
        }
        have += static_cast<size_t>(n);
    }
    return true;
}

bool SendAll(int fd, const uint8_t* bytes, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would
        // end the whole test process.
        const ssize_t n = send(fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ModbusTcpModeServer::~ModbusTcpModeServer() {
    Stop();
}

bool ModbusTcpModeServer::Start(int port) {
    port_ = port;
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listen_fd_ < 0 ||
        bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listen_fd_, 16) != 0) {
        ADD_FAILURE() << "Modbus TCP server cannot listen on port " << port << ": "
                      << std::strerror(errno);
        if (listen_fd_ >= 0) {
            close(listen_fd_);
        }
        listen_fd_ = -1;
        return false;
    }
    // Cleared before the thread exists, because Accept() leaves at once while it is true.
    stopping_ = false;
    accept_thread_ = std::thread([this] { Accept(); });
    return true;
}

void ModbusTcpModeServer::SetMode(TcpReplyMode mode, int count, int delay_ms) {
    std::lock_guard<std::mutex> lock(mode_mutex_);
    mode_ = mode;
    count_ = count;
    delay_ms_ = delay_ms;
    // Passed on for every mode, so that switching away from kSilent clears the flag again.
    device_.SetSilent(mode == TcpReplyMode::kSilent);
}

void ModbusTcpModeServer::Accept() {
    while (!stopping_) {
        pollfd pfd{listen_fd_, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) {
            continue;
        }
        const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        ++connections_;
        // Serve() takes the same mutex for its cleanup, so even a connection that ends at once
        // finds its descriptor listed.
        std::lock_guard<std::mutex> lock(clients_mutex_);
        client_fds_.push_back(fd);
        threads_.emplace_back([this, fd] { Serve(fd); });
    }
}

std::vector<uint8_t> ModbusTcpModeServer::Reply(const uint8_t* request, int length) {
    // libmodbus writes the reply into one end of a socket pair; it is read
    // back from the other, to go out the way the mode says.
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return {};
    }
    // The context is made for this one request and never connects; it is given one end of the pair
    // as its socket.
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port_);
    std::vector<uint8_t> reply;
    if (ctx != nullptr) {
        modbus_set_socket(ctx, pair[0]);
        if (device_.Serve(ctx, request, length, kHeader)) {
            uint8_t header[kHeader];
            if (ReadExactly(pair[1], header, 6, stopping_)) {
                // Big-endian length of all that follows these 6 bytes, unit id included: 0x00 0x05
                // gives rest = 5 and a reply of 11 bytes.
                const size_t rest = static_cast<size_t>((header[4] << 8) | header[5]);
                reply.assign(header, header + 6);
                reply.resize(6 + rest);
                if (!ReadExactly(pair[1], reply.data() + 6, rest, stopping_)) {
                    reply.clear();
                }
            }
        }
        modbus_set_socket(ctx, -1);
        modbus_free(ctx);
    }
    close(pair[0]);
    close(pair[1]);
    return reply;
}

void ModbusTcpModeServer::Serve(int fd) {
    // Counts the replies of this connection under any mode. With kResetAfter and a count of 3,
    // requests one to three are answered and the fourth is reset.
    int answered = 0;
    uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stopping_) {
        if (!ReadExactly(fd, request, 6, stopping_)) {
            break;
        }
        const size_t rest = static_cast<size_t>((request[4] << 8) | request[5]);
        // Checked before the second read, which would otherwise run past `request`. With the 260
        // bytes of MODBUS_TCP_MAX_ADU_LENGTH, rest may be 2 to 254; after any other length the
        // next frame could not be found, so the connection ends.
        if (rest < 2 || 6 + rest > sizeof request ||
            !ReadExactly(fd, request + 6, rest, stopping_)) {
            break;
        }
        ++requests_;
        TcpReplyMode mode;
        int delay_ms = 0;
        int count = 0;
        {
            std::lock_guard<std::mutex> lock(mode_mutex_);
            mode = mode_;
            count = count_;
            // Only kLate uses up count_, which all connections share: a count of 2 delays two
            // requests in total. The sleep itself comes later, outside the lock.
            if (mode == TcpReplyMode::kLate && count_ > 0) {
                --count_;
                delay_ms = delay_ms_;
            }
        }
        if (mode == TcpReplyMode::kResetAfter && answered >= count) {
            // Linger with a zero timeout makes the close at the end of this function send RST in
            // place of FIN.
            linger hard{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            break;
        }
        const std::vector<uint8_t> reply = Reply(request, static_cast<int>(6 + rest));
        if (reply.empty()) {
            continue;  // silent
        }
        if (delay_ms > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        }
        bool sent = true;
        if (mode == TcpReplyMode::kTwoSegments) {
            // Five bytes end in the middle of the two-byte length field, so after the first piece
            // a client cannot know the frame size yet.
            const size_t first = std::min<size_t>(5, reply.size());
            sent = SendAll(fd, reply.data(), first);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            sent = sent && SendAll(fd, reply.data() + first, reply.size() - first);
        } else if (mode == TcpReplyMode::kShort) {
            sent = SendAll(fd, reply.data(), std::min<size_t>(3, reply.size()));
        } else {
            sent = SendAll(fd, reply.data(), reply.size());
        }
        if (!sent) {
            break;
        }
        ++answered;
    }
    // Unlisting and closing under one lock keeps Stop() from shutting down a number that is
    // already closed and perhaps reused.
    std::lock_guard<std::mutex> lock(clients_mutex_);
    auto it = std::find(client_fds_.begin(), client_fds_.end(), fd);
    if (it != client_fds_.end()) {
        client_fds_.erase(it);
        close(fd);
    }
}

void ModbusTcpModeServer::Stop() {
    stopping_ = true;
    // Joined first: afterwards nothing adds to threads_, so the list taken below is complete.
    if (accept_thread_.joinable()) {
        accept_thread_.join();
    }
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(clients_mutex_);
        for (int fd : client_fds_) {
            // Wakes a thread blocked on the connection but leaves the descriptor open; Serve()
            // closes it.
            shutdown(fd, SHUT_RDWR);
        }
        // Joining happens outside the lock, since Serve() needs clients_mutex_ before it can
        // return.
        threads.swap(threads_);
    }
    for (std::thread& t : threads) {
        if (t.joinable()) {
            t.join();
        }
    }
    if (listen_fd_ >= 0) {
        close(listen_fd_);
        listen_fd_ = -1;
    }
}

}  // namespace gwtest
