// The HTTP forwarder end to end on one machine: DbPackets published on the
// real broker, documents received by a real HTTP server, acknowledgements
// captured on the broker.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include "tests/integration/quenby_rig.h"

namespace quenbytest {
namespace {

using namespace gwtest;
using namespace std::chrono_literals;

// Read as UTC this is 1709288100, the epoch_time in the expected documents. Most acknowledgement
// checks pass it to AckTime; rows sent with another read time pass their own.
const char* const kReadTime = "2024-03-01 10:15:00";

// One row and what must come of it: `number` is the record number inside `packet`, looked for
// again in the acknowledgement, and `document` is the body the server must receive, byte for byte.
struct SourceCase {
    const SourceTopics* source;
    std::string packet;
    int number;
    std::string document;
};

// The documents of the shipped JSON layouts (compact form).
std::vector<SourceCase> SourceCases() {
    // The members that open each expected document. Epoch time stays out of the shared part
    // because the RS485 layout puts it in quotes and the others write it as a bare number.
    const std::string common = "\"site_id\":\"SITE0001\",\"read_time\":\"2024-03-01 10:15:00\",";
    // Tests pick rows by position (0 RS485, 3 AIO, 4 DIO, 5 SNMP), so a new case belongs at the
    // end. Some values are decoded on the way: in RS485, 00E6 is 230 and the words 4120-0000 are
    // the single-precision float 10.0. In the temperature row `21.50--5.25` the first dash
    // separates and the second is the sign, giving 21.50 and -5.25. The DIO row carries four
    // states, of which the document shows three.
    return {
        {&kRS485,
         "<,SITE0001,2024-03-01 10:15:00,17,5,1.0_2.0,1,1,EM6400,1,,40001,3,4,0,255,<,"
         "40001-4-00E6-0000-4120-0000,>,0,>,0,0,Op,LTE,-71_-95_12_3,0,0",
         17,
         "{" + common +
             "\"epoch_time\":\"1709288100\",\"record_number\":17,\"request_id\":5,\"line\":1,"
             "\"meter_id\":\"1\",\"meter_model\":\"EM6400\",\"slave_id\":1,\"meter_ip\":\"\","
             "\"function_code\":3,\"start_register\":40001,\"register_count\":4,"
             "\"response_code\":255,\"registers\":{\"voltage\":\"230\",\"power\":\"10.0000\"},"
             "\"alarm_status\":\"0\",\"event_status\":\"0\",\"network_operator\":\"Op\","
             "\"network_mode\":\"LTE\",\"signal_strength\":\"-71_-95_12_3\",\"imei\":\"0\","
             "\"record_type\":0,\"gateway\":\"GW0001\"}"},
        {&kRS232,
         "<,SITE0001,2024-03-01 10:15:00,18,6,1.0_2.0,1,7,RS232DEV,2,40001,3,2,0,255,<,"
         "0A-0B-0C-0D,>,>",
         18,
         "\n{" + common +
             "\"epoch_time\":1709288100,\"record_number\":18,\"request_id\":6,\"line\":1,"
             "\"meter_id\":\"7\",\"meter_model\":\"RS232DEV\",\"slave_id\":2,"
             "\"start_register\":40001,\"function_code\":3,\"register_count\":2,"
             "\"response_code\":255,\"data\":\"0A-0B-0C-0D\",\"gateway\":\"GW0001\"}"},
        {&kTemperature, "<,SITE0001,2024-03-01 10:15:00,19,7,1.0_2.0,21.50--5.25,0,>", 19,
         "\n{" + common +
             "\"epoch_time\":1709288100,\"record_number\":19,\"request_id\":7,"
             "\"record_type\":0,\"t1\":21.50,\n\"t2\":-5.25,\n\"gateway\":\"GW0001\"\n}"},
        {&kAIO, "<,SITE0001,2024-03-01 10:15:00,20,8,1.0_2.0,4.00_12.50,0,>", 20,
         "\n{" + common +
             "\"epoch_time\":1709288100,\"record_number\":20,\"request_id\":8,"
             "\"record_type\":0,\"ai1\":4.00,\"ai2\":12.50,\"gateway\":\"GW0001\"\n}"},
        {&kDIO, "<,SITE0001,2024-03-01 10:15:00,21,9,1.0_2.0,1-0-1-1,0,>", 21,
         "\n{" + common +
             "\"epoch_time\":1709288100,\"record_number\":21,\"request_id\":9,"
             "\"record_type\":0,\"di1\":1,\"di2\":0,\"di3\":1,\"gateway\":\"GW0001\"}"},
        {&kSNMP,
         "<,SITE0001,2024-03-01 10:15:00,22,10,1.0_2.0,1,3,router,10.0.0.1,161,0,255,<,"
         "sysName:r1-sysUpTime:5,>,>",
         22,
         "\n{" + common +
             "\"epoch_time\":1709288100,\"record_number\":22,\"request_id\":10,\"line\":1,"
             "\"device_id\":\"3\",\"device_name\":\"router\",\"device_ip\":\"10.0.0.1\","
             "\"device_port\":161,\"response_code\":255,\"data\":\"sysName:r1-sysUpTime:5\","
             "\"gateway\":\"GW0001\"\n}"},
    };
}

using QuenbyForwarding = QuenbyRig;

// Status 255 in an acknowledgement stands for a delivered row, 0 for a failed one. Clearing the
// server before each row lets the count of 1 show that the row was posted once, and keeps
// Requests()[0] the post of this row.
TEST_F(QuenbyForwarding, EachSourceIsPostedAndAcknowledged) {
    StartQuenby();
    for (const SourceCase& c : SourceCases()) {
        SCOPED_TRACE(c.source->name);
        server.Clear();
        auto ack = Forward(*c.source, c.packet);
        ASSERT_TRUE(ack.has_value());
        EXPECT_NE(AckTime(ack->payload, kReadTime, c.number, 255), "") << ack->payload;
        EXPECT_EQ(ack->qos, 2);
        ASSERT_EQ(server.Count(), 1u);
        const HttpRequest request = server.Requests()[0];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/gateway/records");
        EXPECT_EQ(request.Header("Accept"), "*/*");
        EXPECT_EQ(request.Header("Content-Type"), "text/plain");
        EXPECT_FALSE(request.HasHeader("Authorization"));
        // Whole bodies are compared, so the line breaks inside and in front of some documents
        // count as well.
        EXPECT_EQ(request.body, c.document);
    }
}

TEST_F(QuenbyForwarding, RowWithCommasInItsValuesIsPostedAndTheNextOneFollows) {
    StartQuenby();
    // An analog row whose values hold 55 commas: 64 fields, of which the
    // forwarder reads the first 50; then the source's next row.
    std::string values = "4.00";
    // 55 rounds append 55 commas, so `values` ends up holding 56 numbers.
    for (int i = 1; i <= 55; ++i)
        values += "," + std::to_string(i) + ".00";
    const std::string wide = "<,SITE0001,2024-03-01 10:15:00,20,8,1.0_2.0," + values + ",0,>";
    // Guards the row's make-up: 6 commas before the values, 55 within them and 2 after make 63,
    // hence 64 fields. With the limit of 50, the 6 leading fields and 44 of the values are read,
    // and the closing fields fall beyond it.
    ASSERT_EQ(std::count(wide.begin(), wide.end(), ','), 63);
    struct Row {
        std::string packet;
        std::string read_time;
        int number;
    };
    const Row rows[] = {
        {wide, kReadTime, 20},
        {"<,SITE0001,2024-03-01 10:16:00,21,8,1.0_2.0,4.00_12.50,0,>", "2024-03-01 10:16:00", 21},
    };
    // The second row shows that the wide one left nothing behind that spoils the next. It has its
    // own number and read time, so it can't pass for a repeat.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        server.Clear();
        auto ack = Forward(kAIO, row.packet);
        ASSERT_TRUE(ack.has_value());
        EXPECT_NE(AckTime(ack->payload, row.read_time, row.number, 255), "") << ack->payload;
        ASSERT_EQ(server.Count(), 1u);
        // The comma ends the number in the search text; without it, 20 would also match 200.
        EXPECT_NE(
            server.Requests()[0].body.find("\"record_number\":" + std::to_string(row.number) + ","),
            std::string::npos)
            << server.Requests()[0].body;
    }
    // The wide row has to be shortened, not turned away.
    EXPECT_EQ(quenby.CountOutput("DbPacket refused"), 0);
}

TEST_F(QuenbyForwarding, ReceivedTextIsShownVisiblyAndCut) {
    // Terminal escapes in a record and in the server's answer, a long value,
    // and a flood far beyond any DbPacket.
    const std::string escapes = "\x1b[2J\x1b]0;pwned\x07";
    // The answer stays a 200, so the row still counts as delivered while its text goes to the
    // output and log.
    server.SetResponse(200, escapes + "accepted");
    StartQuenby();
    const std::string row =
        "<,SITE0001,2024-03-01 10:15:00,20,8,1.0_2.0," + escapes + std::string(1500, 'x') + ",0,>";
    auto ack = Forward(kAIO, row);
    ASSERT_TRUE(ack.has_value());
    EXPECT_NE(AckTime(ack->payload, kReadTime, 20, 255), "") << ack->payload;
    // Published directly, since this text is no row that could be delivered: the sign to wait for
    // is the refusal line, not an acknowledgement.
    ASSERT_TRUE(capture.Publish(kAIO.packet_topic, std::string(100000, 'y'), 2));
    ASSERT_TRUE(quenby.WaitForOutputLine("AIO DbPacket refused"));
    // The refusal is logged after it is printed.
    EXPECT_TRUE(WaitUntil([&] {
        return root.Read(kLogFile).value_or("").find("AIO DbPacket refused") != std::string::npos;
    }));
    // Taken only after both waits, so that each text already holds the refusal when it is
    // searched.
    const std::string outputs[] = {quenby.Stdout(), root.Read(kLogFile).value_or("")};
    for (const std::string& text : outputs) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
        EXPECT_EQ(text.find('\x07'), std::string::npos);
        // The doubled backslashes look for the escapes spelled out as characters, such as a
        // backslash followed by x1B, in place of the raw bytes ruled out above.
        EXPECT_NE(text.find("\\x1B[2J\\x1B]0;pwned\\x07"), std::string::npos);
        // Text is cut after 600 characters, so a run of 601 equal letters would mean that
        // something got through uncut.
        EXPECT_EQ(text.find(std::string(601, 'x')), std::string::npos);
        EXPECT_EQ(text.find(std::string(601, 'y')), std::string::npos);
    }
    EXPECT_NE(outputs[0].find(std::string(600, 'y') + "..."), std::string::npos);
}

TEST_F(QuenbyForwarding, CredentialsInTheUrlAreNeverShown) {
    const std::string secret = "secret-7Zq";
    std::string url = server.Url("/gateway/records");
    ASSERT_EQ(url.rfind("http://", 0), 0u);
    url.insert(7, "gw-user:" + secret + "@");
    SetServerUrl(url);
    // This test doesn't switch the secondary server on; the URL is set to see how it is printed.
    Set(kServerCfg, "SecondaryServerURL", "\"http://gw-user:" + secret + "@127.0.0.1:9/test\"");
    StartQuenby();
    const SourceCase c = SourceCases()[4];  // DIO
    auto ack = Forward(*c.source, c.packet);
    ASSERT_TRUE(ack.has_value());
    EXPECT_NE(AckTime(ack->payload, kReadTime, c.number, 255), "") << ack->payload;
    ASSERT_EQ(server.Count(), 1u);
    // Hiding the credentials must not change the delivery itself: the post still arrives with its
    // full document.
    EXPECT_EQ(server.Requests()[0].body, c.document);
    for (const std::string& text : {quenby.Stdout(), root.Read(kLogFile).value_or("")}) {
        EXPECT_EQ(text.find(secret), std::string::npos);
    }
    // The rest of the URL as configured.
    EXPECT_NE(quenby.Stdout().find("URL = http://***@127.0.0.1:"), std::string::npos);
    EXPECT_NE(quenby.Stdout().find("SecondaryServerURL = http://***@127.0.0.1:9/test"),
              std::string::npos);
}

TEST_F(QuenbyForwarding, RepeatOfADeliveredRowIsAnsweredWithoutAPost) {
    StartQuenby();
    const SourceCase c = SourceCases()[4];  // DIO
    auto first = Forward(*c.source, c.packet);
    ASSERT_TRUE(first.has_value());
    const std::string sent_time = AckTime(first->payload, kReadTime, c.number, 255);
    ASSERT_NE(sent_time, "");
    auto repeat = Forward(*c.source, c.packet);
    ASSERT_TRUE(repeat.has_value());
    // The very acknowledgement of the first delivery, handled time included.
    EXPECT_EQ(repeat->payload, first->payload);
    EXPECT_EQ(server.Count(), 1u);
    EXPECT_TRUE(quenby.WaitForOutputLine("same HTTP record publishd by mosquitto broker"));
    // The same record number with another read time is another row (the
    // collector's numbers wrap): it is posted.
    auto renumbered = Forward(kDIO, "<,SITE0001,2024-03-01 10:15:30,21,9,1.0_2.0,1-0-1-1,0,>");
    ASSERT_TRUE(renumbered.has_value());
    EXPECT_NE(AckTime(renumbered->payload, "2024-03-01 10:15:30", 21, 255), "")
        << renumbered->payload;
    EXPECT_EQ(server.Count(), 2u);
    // A failed row that comes again is posted again.
    server.SetResponse(500, "busy");
    const std::string next = "<,SITE0001,2024-03-01 10:16:00,23,9,1.0_2.0,1-1-1-1,0,>";
    auto failed = Forward(kDIO, next);
    ASSERT_TRUE(failed.has_value());
    EXPECT_NE(AckTime(failed->payload, "2024-03-01 10:16:00", 23, 0), "");
    server.SetResponse(200, "OK");
    // The same packet as the failed one. Only a delivered row is remembered, otherwise this would
    // be answered without a post and the row would be lost.
    auto retried = Forward(kDIO, next);
    ASSERT_TRUE(retried.has_value());
    EXPECT_NE(AckTime(retried->payload, "2024-03-01 10:16:00", 23, 255), "");
    // The server isn't cleared in this test, so the count runs on: first delivery 1, new read time
    // 2, failed post 3, retry 4; the repeat added none.
    EXPECT_EQ(server.Count(), 4u);
}

TEST_F(QuenbyForwarding, FailedDeliveriesAreAcknowledgedZero) {
    // The rejection text and the switch that turns its check on are both in place before the
    // forwarder starts.
    ASSERT_TRUE(root.Write(board::kServerResponseString, "REJECTED\n"));
    Set(kServerCfg, "serverresponsevalidationenable", "1");
    StartQuenby();
    const SourceCase c = SourceCases()[3];  // AIO
    struct Failure {
        const char* what;
        int code;
        std::string body;
        milliseconds delay;
    };
    // The same row serves for each failure, which works because a failed row is posted anew when
    // it comes again. In the third case the status is a good 200 and the text in the body alone
    // makes the delivery fail.
    const Failure failures[] = {
        {"server error", 500, "error", 0ms},
        {"created is not delivered", 201, "created", 0ms},
        {"rejection text in a 200 body", 200, "status: REJECTED", 0ms},
        {"time-out", 200, "late", 5000ms},  // beyond ServerDNSLookupTime 3 s
    };
    size_t posts = 0;
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        server.SetResponse(f.code, f.body, f.delay);
        auto ack = Forward(*c.source, c.packet);
        ASSERT_TRUE(ack.has_value());
        EXPECT_NE(AckTime(ack->payload, kReadTime, c.number, 0), "") << ack->payload;
        // The count grows by one per case, the time-out included: that request did reach the
        // server, only its answer came too late.
        EXPECT_EQ(server.Count(), ++posts);
    }
    // Accepted once the body no longer carries the rejection text.
    server.SetResponse(200, "accepted");
    auto ack = Forward(*c.source, c.packet);
    ASSERT_TRUE(ack.has_value());
    EXPECT_NE(AckTime(ack->payload, kReadTime, c.number, 255), "");
}

// A server that answers every request with a redirect to `location` and
// counts the requests it got.
class RedirectServer {
  public:
    RedirectServer(int code, std::string location) : code_(code), location_(std::move(location)) {}
    // The order matters. Shutting down the listening socket wakes a thread blocked in accept(),
    // which then returns an error and ends Serve(). The join has to come before close(), or the
    // thread could still use a descriptor number that has been given away again, and before
    // `thread_` is destroyed, since destroying a joinable std::thread ends the program. After a
    // failed Start() there is no thread to join.
    ~RedirectServer() {
        stop_ = true;
        if (fd_ >= 0)
            shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(fd_);
    }

    // Binds to port 0, as `addr` is zeroed, so the kernel picks a free port and getsockname()
    // reads it back. Url() is therefore of use only after this has returned true. On failure the
    // socket stays in `fd_` for the destructor to close.
    bool Start() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(fd_, 4) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return false;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
        return true;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/gateway"; }
    int Count() const { return count_; }

  private:
    // Runs on `thread_` and serves one connection at a time, one request on each, until accept()
    // fails.
    void Serve() {
        while (!stop_) {
            const int client = accept(fd_, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buf[4096];
            // Headers, then the body by its Content-Length.
            size_t need = std::string::npos;
            // `need` stays npos until the blank line that ends the headers is in; then it is the
            // full size of the request. With the blank line at offset 146 and a Content-Length of
            // 20, it is 146 + 4 + 20 = 170. The body is read to its end because closing a socket
            // with unread data can reset the connection and cost the client the reply.
            while (need == std::string::npos || request.size() < need) {
                const ssize_t n = recv(client, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, static_cast<size_t>(n));
                const size_t end = request.find("\r\n\r\n");
                if (need == std::string::npos && end != std::string::npos) {
                    const size_t at = request.find("Content-Length: ");
                    // 16 is the length of `Content-Length: `, so the substring begins at the
                    // digits, and stoul stops at the line end after them. No such header counts as
                    // an empty body.
                    const size_t body =
                        at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
                    need = end + 4 + body;
                }
            }
            // Counted before the reply goes out, so a test that has seen the forwarder's
            // acknowledgement also sees the request in Count().
            ++count_;
            const std::string reply = "HTTP/1.1 " + std::to_string(code_) +
                                      " Moved\r\nLocation: " + location_ +
                                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            // MSG_NOSIGNAL keeps a client that has already hung up from killing the test process
            // with SIGPIPE.
            send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    const int code_;
    const std::string location_;
    int fd_ = -1;
    int port_ = 0;
    // Written by the server thread and read by the test's thread, hence atomic, as is `stop_` the
    // other way round.
    std::atomic<int> count_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A redirect is not a delivery, and the document (and any credentials) never
// goes to a location the server names: only the configured URL is posted to.
TEST_F(QuenbyForwarding, RedirectsAreNotFollowed) {
    const SourceCase c = SourceCases()[4];  // DIO
    // Counts rows over the whole loop, not per start: the wait below is given 1, 2, 3 and 4.
    int rows = 0;
    for (int code : {301, 302, 307, 308}) {
        SCOPED_TRACE(code);
        // The redirect points at the rig's own server, so a forwarder that followed it would show
        // up in that server's count.
        RedirectServer redirect(code, server.Url("/moved"));
        ASSERT_TRUE(redirect.Start());
        SetServerUrl(redirect.Url());
        server.Clear();
        StartQuenby();
        auto ack = Forward(*c.source, c.packet);
        ASSERT_TRUE(ack.has_value());
        EXPECT_NE(AckTime(ack->payload, kReadTime, c.number, 0), "") << ack->payload;
        EXPECT_EQ(redirect.Count(), 1);
        EXPECT_EQ(server.Count(), 0u) << "the new location was posted to";
        // Released at the broker before the stop: not handed over again to
        // the next start.
        ASSERT_TRUE(WaitForwarderReleased(++rows));
        quenby.Stop();
    }
}

TEST_F(QuenbyForwarding, NetworkDownMeansNoPostAndStatusZero) {
    // Changed again further down while the forwarder runs: the new value takes effect without a
    // restart.
    ASSERT_TRUE(root.Write(board::kNetworkStatus, "0\n"));
    StartQuenby();
    const SourceCase c = SourceCases()[0];  // RS485
    auto ack = Forward(*c.source, c.packet);
    ASSERT_TRUE(ack.has_value());
    EXPECT_NE(AckTime(ack->payload, kReadTime, c.number, 0), "");
    // An unreachable server is a failed transfer too.
    ASSERT_TRUE(root.Write(board::kNetworkStatus, "1\n"));
    server.Stop();
    ack = Forward(*c.source, c.packet);
    ASSERT_TRUE(ack.has_value());
    EXPECT_NE(AckTime(ack->payload, kReadTime, c.number, 0), "");
    // Covers both rows so far, the one held back by the network status and the one sent towards a
    // stopped server.
    EXPECT_EQ(server.Count(), 0u);
    ASSERT_TRUE(server.Start());
    // Neither earlier attempt was delivered, so the same row is posted now and not answered as a
    // repeat.
    ack = Forward(*c.source, c.packet);
    ASSERT_TRUE(ack.has_value());
    EXPECT_NE(AckTime(ack->payload, kReadTime, c.number, 255), "");
    EXPECT_EQ(server.Count(), 1u);
}

TEST_F(QuenbyForwarding, SecondaryEndpointGetsMeterAndDigitalDocuments) {
    HttpServer secondary;
    ASSERT_TRUE(secondary.Start());
    Set(kServerCfg, "EnableSecondaryServer", "1");
    Set(kServerCfg, "SecondaryServerURL", "\"" + secondary.Url("/") + "\"");
    StartQuenby();
    for (const SourceCase& c : SourceCases()) {
        // Each row is acknowledged before the next is published, which fixes the order in which
        // the secondary server gets its two documents.
        ASSERT_TRUE(Forward(*c.source, c.packet).has_value()) << c.source->name;
    }
    EXPECT_EQ(server.Count(), 6u);
    const auto received = secondary.Requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].body, SourceCases()[0].document);  // RS485
    EXPECT_EQ(received[1].body, SourceCases()[4].document);  // DIO
    for (const HttpRequest& request : received) {
        EXPECT_EQ(request.method, "POST");
        // Differs from the main server, which is sent text/plain.
        EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(request.Header("Accept"), "*/*");
    }
}

TEST_F(QuenbyForwarding, ConfiguredGetCarriesTheDocumentAsBody) {
    // 1 selects GET; the tests that leave this key alone see POST.
    Set(kServerCfg, "HTTPMethod", "1");
    StartQuenby();
    const SourceCase c = SourceCases()[5];  // SNMP
    auto ack = Forward(*c.source, c.packet);
    ASSERT_TRUE(ack.has_value());
    EXPECT_NE(AckTime(ack->payload, kReadTime, c.number, 255), "");
    ASSERT_EQ(server.Count(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].body, c.document);
}

// Start-up without the forwarder's own files: each missing file is named with
// where it was looked for; with none of them the daemon does not start.
TEST_F(QuenbyForwarding, MissingConfigurationIsNamedAndNoneAtAllMeansNoStart) {
    const std::string dir = "/root/QuenbyAppComponent/etc/Config/";
    const std::string under = " (below GATEWAY_ROOT " + root.Dir() + ")";
    // remove() returns false for a file that isn't there, so the assertion also proves that the
    // path is the right one.
    ASSERT_TRUE(std::filesystem::remove(root.Path(dir + "QuenbyGeneric.cfg")));
    StartQuenby();
    EXPECT_TRUE(quenby.WaitForOutputLine("QuenbyApp: cannot read " +
                                         root.Path(dir + "QuenbyGeneric.cfg") + under +
                                         "; no log file (LogFileDir, LogFile)"));
    // It still forwards.
    const SourceCase c = SourceCases()[4];  // DIO
    auto ack = Forward(*c.source, c.packet);
    ASSERT_TRUE(ack.has_value());
    EXPECT_NE(AckTime(ack->payload, kReadTime, c.number, 255), "");
    // The first daemon must be gone, or the next one would exit as a second instance, also with
    // status 1. The output lines checked below tell the two causes apart.
    quenby.Stop();

    std::filesystem::remove_all(root.Path(dir));
    Process bare;
    ASSERT_TRUE(bare.Start("Quenby"));
    const auto status = bare.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, (ExitStatus{true, 1, 0}));
    EXPECT_TRUE(bare.WaitForOutputLine(
        "QuenbyApp: none of its configuration files could be read (looked in " + root.Path(dir) +
        under + "); not starting"));
    EXPECT_TRUE(bare.WaitForOutputLine("QuenbyApp: cannot read " +
                                       root.Path(dir + "QuenbyMosquittoClient.cfg") + under));
}

TEST_F(QuenbyForwarding, SecondInstanceAndMissingBroker) {
    StartQuenby();
    Process second;
    ASSERT_TRUE(second.Start("Quenby"));
    auto status = second.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, (ExitStatus{true, 1, 0}));
    EXPECT_TRUE(second.WaitForOutputLine("Client able to connect to Daemon"));
    // SIGTERM ends the daemon with status 0 and a log line.
    ASSERT_TRUE(quenby.Signal(SIGTERM));
    status = quenby.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, (ExitStatus{true, 0, 0}));
    EXPECT_NE(root.Read(kLogFile).value_or("").find("Quenby: received SIGTERM"), std::string::npos);
    // Without a broker: four connect attempts 5 s apart, then exit status
    // 255.
    broker.Stop();
    Process lonely;
    ASSERT_TRUE(lonely.Start("Quenby"));
    status = lonely.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, (ExitStatus{true, 255, 0}));
    // Four attempts 5 s apart mean three pauses, so this daemon takes about 15 s to give up.
    EXPECT_EQ(lonely.CountOutput("Failure: mosquitto_client_connect"), 4);
    EXPECT_EQ(lonely.CountOutput("Failure: qv_mosquitto_initialization"), 1);
    EXPECT_NE(root.Read(kLogFile).value_or("").find(
                  "mosquitto_client_connect failure & number of retries over"),
              std::string::npos);
}

TEST_F(QuenbyForwarding, BrokerThatComesUpAfterTheForwarderIsWaitedFor) {
    broker.Stop();
    // Started without waiting for readiness, which can't come before the broker does; the failed
    // first attempt is the sign that the daemon is up.
    ASSERT_TRUE(quenby.Start("Quenby"));
    ASSERT_TRUE(quenby.WaitForOutputLine("Failure: mosquitto_client_connect"));
    // The broker comes up 2 s after the forwarder's first attempt.
    std::this_thread::sleep_for(2s);
    // With attempts 5 s apart, a broker back after 2 s is there for the second of the four.
    ASSERT_TRUE(broker.Start());
    // The capture client lost its connection with the broker too, and has to be back before it can
    // publish the row or see the acknowledgement.
    ASSERT_TRUE(capture.WaitConnected());
    ASSERT_TRUE(WaitReady(quenby)) << quenby.Stdout().substr(0, 2000);
    EXPECT_EQ(quenby.CountOutput("Failure: qv_mosquitto_initialization"), 0);
    const SourceCase c = SourceCases()[4];  // DIO
    auto ack = Forward(*c.source, c.packet);
    ASSERT_TRUE(ack.has_value());
    EXPECT_NE(AckTime(ack->payload, kReadTime, c.number, 255), "") << ack->payload;
    ASSERT_EQ(server.Count(), 1u);
    EXPECT_EQ(server.Requests()[0].body, c.document);
}

}  // namespace
}  // namespace quenbytest
