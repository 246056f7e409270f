// The idle-memory benchmark's reference: a bare libmosquitto client that
// connects to the local broker, subscribes one topic and waits, linked with
// libmosquitto alone; built a second time as bare_mosquitto_curl_client,
// linked with libcurl too and making libcurl's global set-up first, as the
// HTTP forwarder does once at start. Not a benchmark itself.
#if GW_BARE_WITH_CURL
#include <curl/curl.h>
#endif
#include <mosquitto.h>
#include <unistd.h>

#include <cstdio>

int main() {
#if GW_BARE_WITH_CURL
    curl_global_init(CURL_GLOBAL_ALL);
#endif
    mosquitto_lib_init();
    struct mosquitto* mosq = mosquitto_new(nullptr, true, nullptr);
    if (mosq == nullptr || mosquitto_connect(mosq, "127.0.0.1", 1883, 60) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(mosq) != MOSQ_ERR_SUCCESS)
        return 1;
    mosquitto_subscribe(mosq, nullptr, "bench/idle", 2);
    std::printf("Subscribed (mid: 1): 2\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
