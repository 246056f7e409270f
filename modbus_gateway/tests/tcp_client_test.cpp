// The gateway's TCP connection checks on real loopback connections: which
// connections count as standing (and that the check reads nothing off them),
// and closing one with the failure reported.
#include "modbus_gateway/tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

using namespace gw::gateway;
using Clock = std::chrono::steady_clock;

// A client connection made by the gateway's own connect, and the server's
// end of it.
class Connection {
  public:
    // Binds without a port, so the kernel picks a free one and getsockname reads it back into the
    // address that the client then connects to. Tests running side by side therefore cannot
    // collide on a port.
    Connection() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            bind(listener_, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<struct sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback listener";
            return;
        }
        // Connecting before accepting works on one thread because the kernel completes the
        // handshake and queues the connection in the listener's backlog.
        client = ConnectWithTimeout(address, 2);
        server = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        EXPECT_GE(client, 0);
        EXPECT_GE(server, 0);
    }
    // Closes what is not marked -1. A test that closes a descriptor or hands it over must set the
    // member to -1, or the number is closed a second time, by then perhaps belonging to another
    // descriptor.
    ~Connection() {
        for (int fd : {client, server, listener_}) {
            if (fd >= 0)
                close(fd);
        }
    }
    // The server ends the connection with a reset instead of a close.
    void ResetByServer() {
        // Linger switched on with zero seconds makes close drop the connection with a reset
        // instead of the normal end of stream.
        struct linger hard = {1, 0};
        setsockopt(server, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        CloseServer();
    }
    void CloseServer() {
        close(server);
        server = -1;
    }

    int client = -1;
    int server = -1;

  private:
    int listener_ = -1;
};

TEST(GatewayTcpConnection, CheckTellsAStandingConnectionFromAGoneOne) {
    // The preparation brings a fresh connection into the state to be judged and returns the
    // descriptor to check. A quiet connection is the one case that has to sit out the full second;
    // the others are decided by what is already pending.
    const struct {
        const char* name;
        std::function<int(Connection&)> prepare;  // the descriptor to check
        int verdict;
        bool waits_a_second;
    } cases[] = {
        {"quiet connection", [](Connection& c) { return c.client; }, 1, true},
        {"answer waiting to be read",
         [](Connection& c) {
             EXPECT_EQ(send(c.server, "\x00\x01\x00", 3, 0), 3);
             return c.client;
         },
         1, false},
        {"closed by the server",
         [](Connection& c) {
             c.CloseServer();
             return c.client;
         },
         0, false},
        {"reset by the server",
         [](Connection& c) {
             c.ResetByServer();
             return c.client;
         },
         0, false},
        {"descriptor already closed",
         [](Connection& c) {
             close(c.client);
             // The number is kept for the check after the close, and the member is cleared so that
             // the destructor leaves it alone.
             const int fd = c.client;
             c.client = -1;
             return fd;
         },
         -1, false},
        {"no descriptor", [](Connection&) { return -1; }, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection;
        const int fd = c.prepare(connection);
        const auto start = Clock::now();
        EXPECT_EQ(CheckConnection(fd), c.verdict);
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (c.waits_a_second) {
            // The bound lies 10 ms under the second to allow for rounding. There is no upper
            // bound, which a busy machine could exceed.
            EXPECT_GE(spent, 990);
        }
        if (c.verdict == 1 && !c.waits_a_second) {
            // The check leaves the waiting answer where it was.
            char bytes[8] = {};
            // MSG_DONTWAIT turns an answer that was consumed by mistake into a failed expectation
            // instead of a test that hangs.
            EXPECT_EQ(recv(fd, bytes, sizeof bytes, MSG_DONTWAIT), 3);
            EXPECT_EQ(bytes[1], 0x01);
        }
    }
}

TEST(GatewayTcpConnection, CloseReportsAFailedClose) {
    const struct {
        const char* name;
        std::function<int(Connection&)> prepare;
        int result;
    } cases[] = {
        {"open connection", [](Connection& c) { return c.client; }, 0},
        {"descriptor already closed",
         [](Connection& c) {
             close(c.client);
             // The stale number stays in the member here, as the loop clears it after the close
             // has been tried.
             return c.client;
         },
         -1},
        {"no descriptor", [](Connection&) { return -1; }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection;
        // Captured first: the capture's file must not take the number of
        // the descriptor closed below.
        testing::internal::CaptureStderr();
        const int fd = c.prepare(connection);
        const int result = CloseTcpConnection(fd);
        // Ends the capture before the next case begins another, since gtest permits one at a time.
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(printed, "");
            // The server sees the end of the stream.
            char byte = 0;
            // This receive blocks until data or the end of the stream arrives, so 0 proves that
            // the client's side was really closed.
            EXPECT_EQ(recv(connection.server, &byte, 1, 0), 0);
        } else {
            // Searching backwards from position 0 is a starts-with test. The reason that perror
            // adds after the colon is left open.
            EXPECT_EQ(printed.rfind("Error closing TCP connection: ", 0), 0u) << printed;
        }
        // Needed after a successful close too, or the destructor would close the number again.
        connection.client = -1;  // closed, or never open
    }
}

TEST(GatewayTcpConnection, AnExchangeKeepsItsConnectionOnAnAnswerAndClosesItOnAFailure) {
    // Transaction id 7, protocol 0, length 6, then unit 1 reading one register from address 0.
    const uint8_t query[12] = {0, 7, 0, 0, 0, 6, 1, 3, 0, 0, 0, 1};
    const struct {
        const char* name;
        // Runs before the exchange on the same thread, so the answer or the end of the stream is
        // already pending when the query is sent.
        std::function<void(Connection&)> server;
        bool answered;
    } cases[] = {
        {"answered",
         [](Connection& c) {
             // Carries the query's transaction id 7, without which the exchange would drop it. The
             // length of 5 after the first 6 bytes makes the 11 expected below.
             const uint8_t answer[11] = {0, 7, 0, 0, 0, 5, 1, 3, 2, 0x12, 0x34};
             EXPECT_EQ(send(c.server, answer, sizeof answer, 0), 11);
         },
         true},
        {"closed by the server", [](Connection& c) { c.CloseServer(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection;
        gw::UniqueFd owner(connection.client);
        connection.client = -1;  // the owner's now
        // The bare number is remembered because the owner is empty after a failure, and the test
        // still has to ask whether it is open.
        const int fd = owner.get();
        c.server(connection);
        Exchange exchange;
        exchange.attempts = 2;
        exchange.wait_ms = 200;
        exchange.transaction_id = 7;
        uint8_t answer[64] = {};
        const int r =
            SendQueryReceiveResponse(owner, exchange, query, sizeof query, answer, sizeof answer);
        if (c.answered) {
            EXPECT_EQ(r, 11);
            EXPECT_EQ(owner.get(), fd);
            // F_GETFD changes nothing and fails on a number that is not open, which makes it a
            // plain test for an open descriptor.
            EXPECT_NE(fcntl(fd, F_GETFD), -1);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_FALSE(owner);
            EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed, once, by the exchange
        }
    }
}

}  // namespace
