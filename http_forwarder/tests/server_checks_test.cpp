// The HTTP forwarder's helpers around a transfer: the record number of a
// server response, the health record, the device id, the WAN event and the
// client clean-up, and the limits of a transfer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "http_forwarder/health_packet.h"
#include "http_forwarder/http_transfer.h"
#include "http_forwarder/quenby_config.h"
#include "http_forwarder/quenby_mqtt.h"

namespace gw::http {
namespace {

// The index counts fields from 0 between commas: in "<,S1,2024-03-01 10:15:00,17,>" field 0 is "<"
// and field 3 is "17". A number of 0 is refused just like "17a" or a field that isn't there, while
// -1 is accepted as a number.
TEST(QuenbyServerChecks, ResponseRecordNumber) {
    struct Case {
        std::string body;
        uint16_t index;
        int rc;
        int32_t number;
    };
    const Case cases[] = {
        {"<,S1,2024-03-01 10:15:00,17,>", 3, 0, 17},
        {"<,S1,2024-03-01 10:15:00,0,>", 3, -1, 0},
        {"17", 0, 0, 17},
        {"<,S1,2024-03-01 10:15:00,-1,>", 3, 0, -1},
        {"<,S1,x,17a,>", 3, -1, 0},
        {"<,S1", 3, -1, 0},
        {"", 0, -1, 0},
        // Only the first 130 fields are looked at.
        {std::string(130, ',') + "9", 130, -1, 0},
        {std::string(129, ',') + "9", 129, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A start value that no case expects: where a case wants 0 after a failure, the call
        // itself must have written it.
        int32_t number = 12345;
        EXPECT_EQ(qv_check_server_response(c.body, c.index, &number), c.rc);
        EXPECT_EQ(number, c.number);
    }
}

// The packet carries the year in two digits and " DB" after the signal value. An empty or
// unreadable time is replaced by the default passed in, but a wrong field count or a bad number
// refuses the whole record. The third value may exceed 32 bits (8589934592 is 2 to the 33rd),
// whereas 3000000000 is too large for the fourth.
TEST(QuenbyServerChecks, HealthRecordToShortText) {
    struct Case {
        const char* record;
        int rc;
        const char* packet;
    };
    const Case cases[] = {
        {"<,GW0001,07/03/2024 09:05:01,3600,-67,1,Operator A,>", 0,
         "GW0001,07/03/24 09:05:01,3600,-67 DB,1,Operator A"},
        {"<,GW0001,,8589934592,-67,0,X,>", 0, "GW0001,01/01/70 00:00:00,8589934592,-67 DB,0,X"},
        {"<,GW0001,not a time,1,2,3,X,>", 0, "GW0001,01/01/70 00:00:00,1,2 DB,3,X"},
        {"<,GW0001,07/03/2024 09:05:01,3600,-67,1,>", -1, ""},
        {"<,GW0001,07/03/2024 09:05:01,3600,-67,1,X,Y,>", -1, ""},
        {"<,GW0001,07/03/2024 09:05:01,up,-67,1,X,>", -1, ""},
        {"<,GW0001,07/03/2024 09:05:01,1,3000000000,1,X,>", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Both are new for each case, so the empty packet expected with -1 can't be hidden by text
        // from an earlier record.
        HealthDataModel model;
        std::string packet;
        EXPECT_EQ(Health_Create_Packet(model, c.record, "01/01/70 00:00:00", &packet), c.rc);
        EXPECT_EQ(packet, c.packet);
    }
}

// Only a DeviceID given as a string replaces the global. A number or a missing setting still
// returns 0 and leaves it alone; a file that can't be parsed or opened returns -1 and leaves it
// alone too.
TEST(QuenbyServerChecks, DeviceIdOfTheFixedPacketFile) {
    unsetenv("GATEWAY_ROOT");
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/gwsiteXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    struct Case {
        const char* text;  // nullptr: no file
        int rc;
        const char* device_id;
    };
    const Case cases[] = {
        {"DeviceID = \"GW0001\";\n", 0, "GW0001"},
        {"DeviceID = 17;\n", 0, "kept"},
        {"SiteID = \"S1\";\n", 0, "kept"},
        {"DeviceID = ", -1, "kept"},
        {nullptr, -1, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        const std::string path = dir + "/FixedPacketConfig.cfg";
        // Without this the nullptr case would find the file of the case before it.
        std::filesystem::remove(path);
        if (c.text != nullptr) {
            // The temporary stream is closed at the end of this statement, so the text is on disk
            // before ReadSiteIDCfg opens the file.
            std::ofstream(path) << c.text;
        }
        // The global outlives each pass of the loop and is set again here, so "kept" afterwards
        // means that this call didn't touch it.
        Device_Id = "kept";
        EXPECT_EQ(ReadSiteIDCfg(0, path), c.rc);
        EXPECT_EQ(Device_Id, c.device_id);
    }
    std::filesystem::remove_all(dir);
}

TEST(QuenbyServerChecks, NetworkEventSetsQuenbysFlags) {
    QuenbyFlags flags;
    CheckNWKEvent("<,EVT,1,t,\"UP\",>", flags);
    EXPECT_EQ(flags.c8_NWKUPFlag, 1);
    EXPECT_EQ(flags.c8_NWKDNFlag, 0);
    // This record ends before its state field. Sent after an UP, it must leave the flag at 1,
    // which shows that an incomplete event changes nothing.
    CheckNWKEvent("<,EVT,1", flags);
    EXPECT_EQ(flags.c8_NWKUPFlag, 1);
    CheckNWKEvent("<,EVT,1,t,\"DOWN\",>", flags);
    EXPECT_EQ(flags.c8_NWKUPFlag, 0);
    EXPECT_EQ(flags.c8_NWKDNFlag, 1);
}

TEST(QuenbyServerChecks, ClientCleanupFromEveryState) {
    // A client never brought up, one created but not connected, and a second
    // clean-up of the same record: each ends with no client and no topics.
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE(stage);
        MqttClientConfig cfg;
        mosquitto_client_config_init(&cfg, kQuenbyClientDefaults);
        // Filled in at every stage, so that the empty list checked at the end is the work of the
        // clean-up.
        cfg.topics = {"a/b", "c/d"};
        cfg.topic_count = 2;
        if (stage >= 1) {
            ASSERT_EQ(mosquitto_client_init(&cfg, "QuenbyApp"), 0);
            ASSERT_NE(cfg.mosq, nullptr);
        }
        qv_mosquitto_cleanup(cfg);
        if (stage == 2) {
            qv_mosquitto_cleanup(cfg);
        }
        EXPECT_EQ(cfg.mosq, nullptr);
        EXPECT_FALSE(cfg.lib_initialized);
        EXPECT_TRUE(cfg.topics.empty());
    }
}

}  // namespace
}  // namespace gw::http

namespace gw::http {
namespace {

// A server that takes connections and never answers: every transfer to it
// runs until a limit ends it.
class SilentServer {
  public:
    // Port 0 lets the kernel pick a free port, which getsockname then reads back for the URL.
    // Since listen alone lets the kernel complete connections, a client can connect and send
    // without any accept here, and then waits for an answer that doesn't come.
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(fd_, 8) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/records";
        }
    }
    ~SilentServer() {
        if (fd_ >= 0)
            close(fd_);
    }
    // Empty when any step of the set-up failed, so a test checks it before using the server.
    const std::string& Url() const { return url_; }

  private:
    int fd_ = -1;
    std::string url_;
};

// A record's deadline cuts its transfer short of the configured limit (and
// sets one where none is configured); the configured limit still holds when
// it comes first.
TEST(QuenbyServerChecks, TransferEndsAtTheRecordsDeadline) {
    using namespace std::chrono;
    SilentServer server;
    ASSERT_FALSE(server.Url().empty());
    struct Case {
        const char* what;
        int32_t configured_seconds;  // ServerDNSLookupTime
        milliseconds deadline_in;
        milliseconds ends_after;
        milliseconds ends_before;
    };
    const Case cases[] = {
        {"no configured limit", 0, 800ms, 700ms, 2500ms},
        {"deadline first", 30, 800ms, 700ms, 2500ms},
        {"configured limit first", 1, 20000ms, 900ms, 2700ms},
        {"deadline passed", 30, -1000ms, 0ms, 1500ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerClientSettings settings;
        settings.has_HTTPServerURL = true;
        settings.pc8_HTTPServerURL = server.Url();
        settings.ContentType = "application/json";
        settings.i32_DNSLookupTime = c.configured_seconds;
        std::string response;
        // The steady clock isn't moved by changes to the system time, and the deadline and the
        // measured duration both count from this one reading.
        const auto start = steady_clock::now();
        // A negative deadline_in puts the deadline before the start, so that transfer has to give
        // up almost at once despite its 30 second limit.
        EXPECT_EQ(qv_run_curl_client(settings, "{}", 1, response, start + c.deadline_in), -1);
        const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
        // The lower bounds sit 100 ms under the limit that should act, 700 for 800 ms and 900 for
        // 1 s. The upper bounds leave room for a slow machine, yet stay far below the limit that
        // should lose, 20 or 30 s.
        EXPECT_GE(took, c.ends_after);
        EXPECT_LT(took, c.ends_before);
    }
}

}  // namespace
}  // namespace gw::http
