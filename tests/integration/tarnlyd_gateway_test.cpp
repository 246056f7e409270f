// tarnlyd between a libmodbus RTU master on a pty and libmodbus TCP servers:
// every supported function code reaches the server of its slave id and the
// master gets the exact answer; the exception answers; what a late, a
// segmented, a short and a reset answer make of a transaction; queries to
// one server taking turns; queries that arrive in pieces; and the frames that
// get no answer at all.
#include <gtest/gtest.h>
#include <modbus.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>

#include "tests/integration/tarnlyd_rig.h"

namespace {

using namespace gwtest;
using namespace tarnlyd;

constexpr int kPortA = 15020;
constexpr int kPortB = 15021;

class TarnlydGateway : public TarnlydRig {
  protected:
    void StartTwoServers() {
        ASSERT_TRUE(serverA.Start(kPortA));
        ASSERT_TRUE(serverB.Start(kPortB));
        Configure({{1, "127.0.0.1", kPortA, 1000}, {2, "ANY", kPortB, 1000}});
        ASSERT_TRUE(StartGateway());
    }

    ModbusTcpModeServer serverA;
    ModbusTcpModeServer serverB;
};

TEST_F(TarnlydGateway, EachFunctionCodeReachesTheServerOfItsSlaveId) {
    StartTwoServers();
    serverA.Device().SetHolding(10, {0x1111, 0x2222});
    serverB.Device().SetHolding(10, {0xAAAA, 0xBBBB});
    serverA.Device().SetInput(5, {0x0123});
    serverB.Device().SetInput(5, {0x0456});
    serverA.Device().SetCoil(3, true);
    serverB.Device().SetDiscrete(7, true);

    struct Case {
        const char* name;
        int slave;
        int function;
        std::function<void(modbus_t*)> run;  // the master's request and its result
        std::function<void()> check_server;  // what the server then holds
    };
    const std::vector<Case> cases = {
        {"fc1 read coils", 1, 1,
         [](modbus_t* ctx) {
             uint8_t bits[2] = {9, 9};
             ASSERT_EQ(modbus_read_bits(ctx, 2, 2, bits), 2) << modbus_strerror(errno);
             EXPECT_EQ(bits[0], 0);
             EXPECT_EQ(bits[1], 1);
         },
         [] {}},
        {"fc2 read discrete inputs", 2, 2,
         [](modbus_t* ctx) {
             uint8_t bits[1] = {9};
             ASSERT_EQ(modbus_read_input_bits(ctx, 7, 1, bits), 1) << modbus_strerror(errno);
             EXPECT_EQ(bits[0], 1);
         },
         [] {}},
        {"fc3 read holding registers, slave 1", 1, 3,
         [](modbus_t* ctx) {
             uint16_t regs[2] = {};
             ASSERT_EQ(modbus_read_registers(ctx, 10, 2, regs), 2) << modbus_strerror(errno);
             EXPECT_EQ(regs[0], 0x1111);
             EXPECT_EQ(regs[1], 0x2222);
         },
         [] {}},
        {"fc3 read holding registers, slave 2", 2, 3,
         [](modbus_t* ctx) {
             uint16_t regs[2] = {};
             ASSERT_EQ(modbus_read_registers(ctx, 10, 2, regs), 2) << modbus_strerror(errno);
             EXPECT_EQ(regs[0], 0xAAAA);
             EXPECT_EQ(regs[1], 0xBBBB);
         },
         [] {}},
        {"fc4 read input registers", 2, 4,
         [](modbus_t* ctx) {
             uint16_t regs[1] = {};
             ASSERT_EQ(modbus_read_input_registers(ctx, 5, 1, regs), 1) << modbus_strerror(errno);
             EXPECT_EQ(regs[0], 0x0456);
         },
         [] {}},
        {"fc5 write single coil", 1, 5,
         [](modbus_t* ctx) {
             ASSERT_EQ(modbus_write_bit(ctx, 20, 1), 1) << modbus_strerror(errno);
         },
         [this] { EXPECT_TRUE(serverA.Device().Coil(20)); }},
        {"fc6 write single register", 2, 6,
         [](modbus_t* ctx) {
             ASSERT_EQ(modbus_write_register(ctx, 30, 0x7E57), 1) << modbus_strerror(errno);
         },
         [this] { EXPECT_EQ(serverB.Device().Holding(30), 0x7E57); }},
        {"fc15 write multiple coils", 2, 15,
         [](modbus_t* ctx) {
             const uint8_t bits[10] = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
             ASSERT_EQ(modbus_write_bits(ctx, 40, 10, bits), 10) << modbus_strerror(errno);
         },
         [this] {
             EXPECT_TRUE(serverB.Device().Coil(40));
             EXPECT_FALSE(serverB.Device().Coil(41));
             EXPECT_TRUE(serverB.Device().Coil(49));
         }},
        {"fc16 write multiple registers", 1, 16,
         [](modbus_t* ctx) {
             const uint16_t regs[3] = {0x0001, 0xFFFF, 0x1234};
             ASSERT_EQ(modbus_write_registers(ctx, 50, 3, regs), 3) << modbus_strerror(errno);
         },
         [this] {
             EXPECT_EQ(serverA.Device().Holding(50), 0x0001);
             EXPECT_EQ(serverA.Device().Holding(51), 0xFFFF);
             EXPECT_EQ(serverA.Device().Holding(52), 0x1234);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serverA.Device().ClearRequests();
        serverB.Device().ClearRequests();
        c.run(master.Slave(c.slave));
        c.check_server();
        ModbusDevice& right = c.slave == 1 ? serverA.Device() : serverB.Device();
        ModbusDevice& other = c.slave == 1 ? serverB.Device() : serverA.Device();
        ASSERT_EQ(right.RequestCount(), 1u);
        EXPECT_EQ(right.Requests()[0].function, c.function);
        EXPECT_EQ(right.Requests()[0].slave, c.slave);
        EXPECT_EQ(other.RequestCount(), 0u);
    }
    // The connection of each client entry is kept between its queries.
    EXPECT_EQ(serverA.Connections(), 1);
    EXPECT_EQ(serverB.Connections(), 1);
}

TEST_F(TarnlydGateway, ExceptionAnswersAreExact) {
    ModbusTcpModeServer silent;
    ModbusTcpModeServer short_answer;
    ASSERT_TRUE(serverA.Start(kPortA));
    ASSERT_TRUE(silent.Start(15030));
    ASSERT_TRUE(short_answer.Start(15031));
    silent.SetMode(TcpReplyMode::kSilent);
    short_answer.SetMode(TcpReplyMode::kShort);
    Configure({{1, "127.0.0.1", kPortA},
               {2, "127.0.0.1", 15039},  // nothing listens there
               {4, "127.0.0.1", 15030},
               {5, "127.0.0.1", 15031}});
    ASSERT_TRUE(StartGateway());
    const struct {
        const char* name;
        std::vector<uint8_t> request;
        std::string answer;
    } cases[] = {
        {"unsupported function code", {0x01, 0x07}, "01 87 01 82 30"},
        {"no connection", {0x02, 0x03, 0x00, 0x00, 0x00, 0x01}, "02 83 0A 31 37"},
        {"silent server", {0x04, 0x03, 0x00, 0x00, 0x00, 0x01}, "04 83 0B 10 F6"},
        {"answer of 3 bytes",
         {0x05, 0x03, 0x00, 0x00, 0x00, 0x01},
         Hex(WithCrc({0x05, 0x83, 0x0B}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(master.Exchange(c.request)), c.answer);
    }
    EXPECT_EQ(silent.Requests(), 1);
    EXPECT_TRUE(gateway.Running());
}

TEST_F(TarnlydGateway, TcpAnswersThatComeLateInPiecesOrNotAtAll) {
    StartTwoServers();
    serverA.Device().SetHolding(0, {111, 222});
    for (int i = 0; i < 10; ++i)
        serverB.Device().SetHolding(100 + i, static_cast<uint16_t>(0x100 + i));
    modbus_t* ctx = master.Slave(1);
    uint16_t regs[10] = {};

    // A late answer to the first query is not taken for the second's.
    serverA.SetMode(TcpReplyMode::kLate, 1, 1500);
    EXPECT_EQ(modbus_read_registers(ctx, 0, 1, regs), -1);
    EXPECT_EQ(errno, EMBXGTAR);
    ASSERT_EQ(modbus_read_registers(ctx, 1, 1, regs), 1) << modbus_strerror(errno);
    EXPECT_EQ(regs[0], 222);

    // An answer in two segments arrives whole.
    serverB.SetMode(TcpReplyMode::kTwoSegments);
    ASSERT_EQ(modbus_read_registers(master.Slave(2), 100, 10, regs), 10) << modbus_strerror(errno);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(regs[i], 0x100 + i) << i;

    // A server that resets the connection costs that query a 0B; the next
    // one gets through on a new connection.
    serverA.SetMode(TcpReplyMode::kResetAfter, 0);
    const int connections = serverA.Connections();
    EXPECT_EQ(modbus_read_registers(master.Slave(1), 0, 1, regs), -1);
    EXPECT_EQ(errno, EMBXGTAR);
    serverA.SetMode(TcpReplyMode::kNormal);
    ASSERT_EQ(modbus_read_registers(ctx, 1, 1, regs), 1) << modbus_strerror(errno);
    EXPECT_EQ(regs[0], 222);
    EXPECT_GT(serverA.Connections(), connections);
    EXPECT_TRUE(gateway.Running());
}

// Two queries for one server in quick succession, for two slave ids (a
// connection each) and for one (one connection): the server delays its first
// answer by 1.5 s and answers the second at once. The second query must wait
// for the first exchange to end, so its answer cannot reach the master
// before the delayed one was sent; a second exchange run beside the first
// would bring it back within a few hundred milliseconds.
TEST_F(TarnlydGateway, QueriesToOneServerRunOneAfterTheOther) {
    constexpr int kDelayMs = 1500;
    ASSERT_TRUE(serverA.Start(kPortA));
    serverA.Device().SetHolding(0, {0x1111, 0x3333});
    // A query may wait one attempt cycle (5 s) for its server.
    Configure({{1, "127.0.0.1", kPortA, 5000}, {3, "127.0.0.1", kPortA, 5000}});
    ASSERT_TRUE(StartGateway());
    const int fd = modbus_get_socket(master.ctx());

    const struct {
        const char* name;
        int first_slave, second_slave;
        int new_connections;
    } cases[] = {
        {"two slave ids of one server", 1, 3, 2},
        {"one slave id twice", 1, 1, 0},  // the kept connection serves both
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int connections = serverA.Connections();
        serverA.SetMode(TcpReplyMode::kLate, 1, kDelayMs);
        const auto start = std::chrono::steady_clock::now();
        const std::vector<uint8_t> queries[2] = {
            WithCrc({static_cast<uint8_t>(c.first_slave), 0x03, 0x00, 0x00, 0x00, 0x01}),
            WithCrc({static_cast<uint8_t>(c.second_slave), 0x03, 0x00, 0x01, 0x00, 0x01})};
        for (const auto& query : queries) {
            const int taken = gateway.CountOutput("Buffer recieved");
            ASSERT_TRUE(master.WriteRaw(query));
            ASSERT_TRUE(gateway.WaitForOutputLine("Buffer recieved", kMustCome, taken + 1));
        }
        const std::string first_answer =
            Hex(WithCrc({static_cast<uint8_t>(c.first_slave), 0x03, 0x02, 0x11, 0x11}));
        const std::string second_answer =
            Hex(WithCrc({static_cast<uint8_t>(c.second_slave), 0x03, 0x02, 0x33, 0x33}));
        // Both answers (7 bytes each), each with the time it was complete.
        std::vector<uint8_t> line;
        std::chrono::steady_clock::time_point complete[2];
        while (line.size() < 14) {
            struct pollfd pfd = {fd, POLLIN, 0};
            ASSERT_EQ(poll(&pfd, 1, static_cast<int>(kMustCome.count())), 1) << Hex(line);
            uint8_t bytes[14];
            const ssize_t n = read(fd, bytes, 14 - line.size());
            ASSERT_GT(n, 0);
            line.insert(line.end(), bytes, bytes + n);
            const auto now = std::chrono::steady_clock::now();
            if (line.size() >= 7 && line.size() - static_cast<size_t>(n) < 7)
                complete[0] = now;
            if (line.size() == 14)
                complete[1] = now;
        }
        const std::string answers[2] = {Hex({line.begin(), line.begin() + 7}),
                                        Hex({line.begin() + 7, line.end()})};
        const int second = answers[0] == second_answer ? 0 : 1;
        EXPECT_EQ(answers[second], second_answer);
        EXPECT_EQ(answers[1 - second], first_answer);
        EXPECT_GE(
            std::chrono::duration_cast<std::chrono::milliseconds>(complete[second] - start).count(),
            kDelayMs)
            << "the second query's answer came while the first exchange still ran";
        EXPECT_EQ(serverA.Connections() - connections, c.new_connections);
    }
    EXPECT_EQ(serverA.Requests(), 4);
}

// The bytes the gateway has read off the line so far, by its "Buffer
// recieved" lines.
size_t BytesTaken(const Process& gateway) {
    std::istringstream out(gateway.Stdout());
    size_t bytes = 0;
    const std::string mark = "Buffer recieved : ";
    for (std::string line; std::getline(out, line);) {
        if (line.rfind(mark, 0) == 0) {
            std::istringstream hex(line.substr(mark.size()));
            for (std::string byte; hex >> byte;)
                ++bytes;
        }
    }
    return bytes;
}

// The pieces of a query go 2 ms apart. At 50 baud the gateway ends a frame
// after 3.5 characters of silence, 700 ms: a margin no scheduler delay of a
// busy machine crosses. A writer that did stall for the whole silence split
// the query itself; that sample shows nothing, and once the gateway has
// taken all its pieces the query is written again.
TEST_F(TarnlydGateway, AQueryWrittenByteByByteIsAnswered) {
    constexpr int64_t kSilenceUs = 700000;
    ASSERT_TRUE(serverA.Start(kPortA));
    serverA.Device().SetHolding(7, {0x4242});
    Configure({{1, "127.0.0.1", kPortA}});
    ASSERT_EQ(root.SetConfigValue(kSerialCfg, "Baudrate", "50"), 1);
    ASSERT_TRUE(StartGateway(50));
    master.Slave(1);
    const std::vector<uint8_t> query = WithCrc({0x01, 0x03, 0x00, 0x07, 0x00, 0x01});
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 3) << "the writer stalled for the whole silence at every attempt";
        const size_t taken = BytesTaken(gateway);
        int64_t widest_us = 0;
        ASSERT_TRUE(master.WriteRaw(query, 2, &widest_us));
        if (widest_us < kSilenceUs) {
            EXPECT_EQ(Hex(master.Confirmation()), Hex(WithCrc({0x01, 0x03, 0x02, 0x42, 0x42})));
            break;
        }
        ASSERT_TRUE(WaitUntil([&] { return BytesTaken(gateway) >= taken + query.size(); }));
    }
}

// A write of multiple registers to slave 1 carrying `byte_count` data bytes.
std::vector<uint8_t> WriteWithByteCount(uint8_t byte_count) {
    std::vector<uint8_t> frame = {
        0x01, 0x10, 0x00, 0x00, 0x00, static_cast<uint8_t>((byte_count + 1) / 2), byte_count};
    frame.resize(frame.size() + byte_count, 0x5A);
    return WithCrc(frame);
}

TEST_F(TarnlydGateway, FramesThatGetNoAnswer) {
    ASSERT_TRUE(serverA.Start(kPortA));
    serverA.Device().SetHolding(0, {0x0909});
    Configure({{1, "127.0.0.1", kPortA}});
    ASSERT_TRUE(StartGateway());
    const std::vector<uint8_t> barrier = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    const std::string barrier_answer = Hex(WithCrc({0x01, 0x03, 0x02, 0x09, 0x09}));
    std::vector<uint8_t> bad_crc = WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
    bad_crc.back() ^= 0xFF;
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
        const char* log_line;
    } cases[] = {
        {"unconfigured slave id", WithCrc({0x09, 0x03, 0x00, 0x00, 0x00, 0x01}),
         "Slave ID 0 :Unconfigured Query"},
        {"bad CRC", bad_crc, "Invalid CRC or Payload(Ignoring the request)"},
        // A write of one register cut after its address, with a CRC of its own.
        {"short frame with a valid CRC", WithCrc({0x01, 0x06, 0x00, 0x01}),
         "Invalid CRC or Payload(Ignoring the request)"},
        // A write of multiple registers whose byte count (247) is over the
        // 246 a Modbus request can carry, whole and with a good CRC.
        {"byte count over 246", WriteWithByteCount(247),
         "Invalid CRC or Payload(Ignoring the request)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serverA.Device().ClearRequests();
        const int before = CountInLog(c.log_line);
        ASSERT_TRUE(master.WriteRaw(c.frame));
        ASSERT_TRUE(WaitForLog(c.log_line, before + 1));
        // The next answer on the line is the barrier's own: nothing came before it.
        EXPECT_EQ(Hex(master.Exchange(barrier)), barrier_answer);
        ASSERT_EQ(serverA.Device().RequestCount(), 1u);
        EXPECT_EQ(serverA.Device().Requests()[0].function, 3);
    }
}

}  // namespace
