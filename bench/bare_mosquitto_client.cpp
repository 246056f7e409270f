// The idle-memory benchmark's reference: a bare libmosquitto client that
// connects to the local broker, subscribes one topic and waits, linked with
// libmosquitto alone. Built twice more:
//  - bare_mosquitto_curl_client, linked with libcurl too and making libcurl's
//    global set-up first, as the HTTP forwarder does once at start;
//  - bare_mosquitto_tls_client, with a second client connected over TLS to
//    the broker named by its arguments (CA file, host, port, user name,
//    password), as the MQTT forwarder keeps a local and an external client.
// Not a benchmark itself.
#if GW_BARE_WITH_CURL
#include <curl/curl.h>
#endif
#include <mosquitto.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
#if GW_BARE_WITH_CURL
    curl_global_init(CURL_GLOBAL_ALL);
#endif
    mosquitto_lib_init();
    struct mosquitto* mosq = mosquitto_new(nullptr, true, nullptr);
    if (mosq == nullptr || mosquitto_connect(mosq, "127.0.0.1", 1883, 60) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(mosq) != MOSQ_ERR_SUCCESS)
        return 1;
    mosquitto_subscribe(mosq, nullptr, "bench/idle", 2);
#if GW_BARE_WITH_TLS
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s <ca file> <host> <port> <user> <password>\n", argv[0]);
        return 2;
    }
    struct mosquitto* tls = mosquitto_new(nullptr, true, nullptr);
    if (tls == nullptr || mosquitto_tls_set(tls, argv[1], nullptr, nullptr, nullptr, nullptr) ||
        mosquitto_username_pw_set(tls, argv[4], argv[5]) ||
        mosquitto_connect(tls, argv[2], std::atoi(argv[3]), 60) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(tls) != MOSQ_ERR_SUCCESS) {
        std::fprintf(stderr, "no TLS connection to %s:%s\n", argv[2], argv[3]);
        return 1;
    }
    mosquitto_subscribe(tls, nullptr, "Gateway/K736/bench", 1);
#else
    (void)argc;
    (void)argv;
#endif
    std::printf("Subscribed (mid: 1): 2\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
