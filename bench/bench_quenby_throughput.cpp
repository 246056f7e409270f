// Records delivered per second by the HTTP forwarder (Quenby) to a local HTTP
// server, against a bare relay doing the same road in the same run. Quenby's
// figure covers the whole road of a record: the DbPacket on the broker, the
// document, the transfer, the log lines and the acknowledgement; records go
// one at a time, as the collector sends them.
//
// The reference (like with like): a bare libmosquitto client subscribed at
// QoS 2 that, for each DbPacket, posts the document Quenby sent for it with a
// new libcurl handle (as Quenby makes one per post) and publishes an
// acknowledgement at QoS 2; the feeder waits for each acknowledgement before
// the next DbPacket. The bare libcurl rate alone is printed too.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "bench/bench_kit.h"
#include "tests/support/gwtest.h"
#include "tests/support/http_server.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

constexpr int kRecords = 100;
const char* const kServerCfg = "/root/QuenbyAppComponent/etc/Config/QuenbyServerClientConfig.cfg";

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Posts each document once, as the forwarder does (a handle per transfer).
double BareCurlRate(const std::string& url, const std::vector<HttpRequest>& requests) {
    const auto start = std::chrono::steady_clock::now();
    for (const HttpRequest& request : requests) {
        CURL* curl = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        long code = 0;
        if (curl_easy_perform(curl) == CURLE_OK) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        }
        EXPECT_EQ(code, 200);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return requests.size() / seconds;
}

// One post of `body` with a new handle, as the forwarder makes it.
long PostOnce(const std::string& url, const std::string& body) {
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    long code = 0;
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return code;
}

// The bare relay: DbPacket in (QoS 2), post, acknowledgement out (QoS 2).
struct BareRelay {
    std::string url;
    const std::vector<HttpRequest>* documents = nullptr;
    size_t next = 0;

    static void OnMessage(struct mosquitto* mosq, void* self, const struct mosquitto_message* m) {
        auto* r = static_cast<BareRelay*>(self);
        const std::string& body = (*r->documents)[r->next++ % r->documents->size()].body;
        const long code = PostOnce(r->url, body);
        const std::string ack = "<," + std::string(static_cast<const char*>(m->payload), 10) +
                                (code == 200 ? ",255,>" : ",0,>");
        mosquitto_publish(mosq, nullptr, "bench/ack", static_cast<int>(ack.size() + 1), ack.c_str(),
                          2, false);
    }
    static void OnConnect(struct mosquitto* mosq, void*, int rc) {
        if (rc == 0)
            mosquitto_subscribe(mosq, nullptr, "bench/packet", 2);
    }
};

// Records per second through the bare relay, fed one at a time.
double BareRelayRate(const std::string& url, const std::vector<HttpRequest>& documents,
                     MqttCapture& feeder) {
    BareRelay relay{url, &documents};
    struct mosquitto* mosq = mosquitto_new(nullptr, true, &relay);
    mosquitto_connect_callback_set(mosq, BareRelay::OnConnect);
    mosquitto_message_callback_set(mosq, BareRelay::OnMessage);
    if (mosquitto_connect(mosq, "127.0.0.1", 1883, 60) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(mosq) != MOSQ_ERR_SUCCESS || !feeder.Subscribe("bench/ack", 2)) {
        ADD_FAILURE() << "bare relay did not start";
        return 0;
    }
    // Subscribed once a probe comes back.
    size_t acks = 0;
    while (!feeder.WaitForCount("bench/ack", acks + 1, 100ms)) {
        feeder.Publish("bench/packet", "<,probe....,>", 2);
    }
    acks = feeder.Count("bench/ack");
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= kRecords; ++n) {
        feeder.Publish("bench/packet", "<,SITE0001,2024-03-01 10:15:00," + std::to_string(n), 2);
        EXPECT_TRUE(feeder.WaitForCount("bench/ack", acks + n, 30s));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    mosquitto_disconnect(mosq);
    mosquitto_loop_stop(mosq, false);
    mosquitto_destroy(mosq);
    return kRecords / seconds;
}

TEST(BenchQuenby, RecordsPerSecondAgainstBareLibcurl) {
    TempRoot root;
    Broker broker;
    ASSERT_TRUE(broker.Start());
    HttpServer server;
    ASSERT_TRUE(server.Start());
    MqttCapture capture;
    ASSERT_TRUE(capture.Connect());
    ASSERT_TRUE(capture.Subscribe("IOCard1/K736/C/DIOSendStatus", 2));
    ASSERT_TRUE(root.Write("/tmp/networkstatus", "1\n"));
    root.SetConfigValue(kServerCfg, "HTTPServerURL", "\"" + server.Url("/gateway/records") + "\"");
    root.SetConfigValue(kServerCfg, "ContentType", "\"application/json\"");
    root.SetConfigValue("/root/FixedPacketAppComponent/etc/Config/FixedPacketConfig.cfg",
                        "EnableJSON", "1");
    root.SetConfigValue("/root/SourceAppComponent/etc/Config/DataSourcesConfig.cfg", "NoOfSources",
                        "7");
    root.Write("/root/KestwinAppComponent/etc/Config/KestwinAppConfigParameters.cfg",
               "NoOfDInput = 4;\n");
    root.Write("/root/KestwinAppComponent/etc/Config/KestwinAppConfig.cfg",
               "DInput1Enable = 1;\nDInput2Enable = 1;\nDInput3Enable = 1;\nDInput4Enable = 1;\n");

    Process quenby;
    ASSERT_TRUE(quenby.Start("Quenby"));
    ASSERT_TRUE(quenby.WaitForOutputLine("Subscribed (mid:", 15s, 7));

    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= kRecords; ++n) {
        const std::string packet =
            "<,SITE0001,2024-03-01 10:15:00," + std::to_string(n) + ",9,1.0_2.0,1-0-1-1,0,>";
        ASSERT_TRUE(capture.Publish("IOCard1/K736/C/DIODbPacket", packet, 2));
        ASSERT_TRUE(capture.WaitForCount("IOCard1/K736/C/DIOSendStatus", n, 30s));
    }
    const double quenby_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), static_cast<size_t>(kRecords));
    for (const MqttMessage& ack : capture.Messages("IOCard1/K736/C/DIOSendStatus")) {
        ASSERT_NE(ack.payload.find(",255,"), std::string::npos) << ack.payload;
    }
    const double quenby_rate = kRecords / quenby_seconds;

    quenby.Stop();
    curl_global_init(CURL_GLOBAL_ALL);
    const double curl_rate = BareCurlRate(server.Url("/gateway/records"), requests);
    mosquitto_lib_init();
    const double relay_rate = BareRelayRate(server.Url("/gateway/records"), requests, capture);
    mosquitto_lib_cleanup();
    curl_global_cleanup();

    printf("bench_quenby_throughput: Quenby delivered %d records in %.2f s: %.1f records/s\n",
           kRecords, quenby_seconds, quenby_rate);
    printf("bench_quenby_throughput: bare libcurl posts of the same documents: %.1f posts/s\n",
           curl_rate);
    printf("bench_quenby_throughput: ratio Quenby / bare libcurl = %.3f\n",
           quenby_rate / curl_rate);
    printf(
        "bench_quenby_throughput: bare relay (QoS 2 DbPacket in, a new libcurl handle per post, "
        "QoS 2 acknowledgement out, one record in flight): %.1f records/s\n",
        relay_rate);
    printf("bench_quenby_throughput: ratio Quenby / bare relay = %.3f (target at least 0.8)\n",
           quenby_rate / relay_rate);
    gwbench::PrintResult({"Quenby records delivered over HTTP", quenby_rate, "records/s",
                          "bare libmosquitto+libcurl relay", relay_rate, "higher", ">= 0.8"});
    gwbench::PrintResult({"Quenby records delivered over HTTP", quenby_rate, "records/s",
                          "bare libcurl posts alone", curl_rate, "higher", "-"});
    // What the forwarder does per record besides the post: its log lines, each
    // followed by a logrotate run.
    const std::string log = root.Read("/tmp/Log/QuenbyApp/QuenbyLog.txt").value_or("");
    size_t lines = 0;
    for (size_t at = log.find("\n["); at != std::string::npos; at = log.find("\n[", at + 1)) {
        ++lines;
    }
    printf("bench_quenby_throughput: %.1f log lines (and logrotate runs) per record\n",
           static_cast<double>(lines) / kRecords);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
