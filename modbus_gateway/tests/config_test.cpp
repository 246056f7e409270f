// The gateway's TCP configuration: client blocks that configure, are
// skipped or refused, and the thread limit.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "modbus_gateway/gateway_config.h"
#include "modbus_gateway/gateway_log.h"

namespace {

using namespace gw::gateway;

class GatewayConfig : public ::testing::Test {
  protected:
    // A fatal failure in here skips the test body, but TearDown still runs.
    void SetUp() override {
        unsetenv("GATEWAY_ROOT");
        // mkdtemp writes the name it chose over the six X's, so the template has to be a writable
        // array.
        char dir[] = "/tmp/gwcfgXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        path_ = std::string(dir) + "/TcpPortConfig.cfg";
        // Neither test writes level 2, so the 3 expected in ClientBlocks can only come from the
        // file.
        g_logLevel = 2;
    }
    void TearDown() override {
        // The file goes first, as rmdir refuses a directory that still holds something.
        unlink(path_.c_str());
        rmdir(path_.substr(0, path_.rfind('/')).c_str());
    }
    int Read(const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read back.
        std::ofstream(path_) << text;
        InitPortConfigs(serial_, tcp_);
        return ReadTcpPortConfig(tcp_, path_);
    }

    std::string path_;
    SerialPortConfig serial_;
    TcpPortConfig tcp_;
};

TEST_F(GatewayConfig, ClientBlocks) {
    // The read as a whole returns 0 although some blocks are unusable: a bad block costs its own
    // entry and not the rest of the file.
    ASSERT_EQ(Read("NoOfRetries = 2; LogLevel = 3; noOfClients = 6;\n"
                   "SlaveID1 = 1; clientIP1 = \"10.0.0.5\"; clientPort1 = 502;\n"
                   "ResponseWaitTime1 = 250; ConnectionTimeout1 = 4;\n"
                   // block 2 has no SlaveID: skipped
                   "clientIP2 = \"10.0.0.6\"; clientPort2 = 503;\n"
                   "SlaveID3 = 200; clientIP3 = \"ANYWHERE\"; clientPort3 = 1502;\n"
                   "SlaveID4 = 300; clientIP4 = \"10.0.0.7\"; clientPort4 = 504;\n"
                   "SlaveID5 = 7; clientIP5 = \"10.0.0.256\"; clientPort5 = 505;\n"
                   "SlaveID6 = 8; clientIP6 = \"10.0.0.8\";\n"),
              0);
    EXPECT_EQ(g_logLevel.load(), 3);
    EXPECT_EQ(tcp_.noOfRetries, 2);
    // Two threads for each of the 6 clients.
    EXPECT_EQ(tcp_.maxNumberOfThreads, 12);

    // The array is indexed by slave id, not by block number: block 3 has SlaveID3 = 200 and is
    // found at clients[200].
    const TcpClientConfig& one = tcp_.clients[1];
    EXPECT_EQ(one.clientPort, 502);
    EXPECT_EQ(one.slaveID, 1);
    EXPECT_EQ(one.responseWaitTime, 250);
    EXPECT_EQ(one.connectionTimeout, 4);
    EXPECT_EQ(one.sockfd, -1);
    EXPECT_EQ(tcp_.clients[200].clientPort, 1502);  // "ANY..." is the board itself
    EXPECT_EQ(tcp_.clients[200].address.s_addr, 0u);
    EXPECT_EQ(tcp_.clients[7].clientPort, -1);  // not an address: never guessed
    EXPECT_EQ(tcp_.clients[8].clientPort, -1);  // no port
    // Counting over the whole array also catches an entry stored in the wrong place, such as slave
    // id 300 cut to 8 bits and landing at 44.
    int configured = 0;
    for (const TcpClientConfig& c : tcp_.clients)
        configured += c.clientPort != -1 ? 1 : 0;
    EXPECT_EQ(configured, 2);  // block 2 skipped, slave id 300 refused
}

TEST_F(GatewayConfig, ThreadLimit) {
    // Without noOfClients, or with 0, the limit is 0. 3 clients give 6, and 5000 would give 10000
    // but stops at the cap.
    const struct {
        const char* text;
        int32_t threads;
    } cases[] = {
        {"LogLevel = 1;", 0},
        {"noOfClients = 0;", 0},
        {"noOfClients = 3;", 6},
        {"noOfClients = 5000;", kMaxThreadsCap},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Read(c.text), 0) << c.text;
        EXPECT_EQ(tcp_.maxNumberOfThreads, c.threads) << c.text;
    }
    // A file that cannot be found is an error, unlike one that merely names no clients.
    EXPECT_EQ(ReadTcpPortConfig(tcp_, path_ + ".missing"), -1);
}

}  // namespace
