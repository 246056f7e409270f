/*
 * Forwards to libmosquitto's init, cleanup and destroy calls, so that object lifetimes decide when
 * they run.
 */
#include "common/mosquitto_handle.h"

#include <mosquitto.h>

void MosquittoDestroyer::operator()(struct mosquitto* mosq) const noexcept {
    mosquitto_destroy(mosq);
}

MosquittoLibrary::MosquittoLibrary() {
    mosquitto_lib_init();
}

MosquittoLibrary::~MosquittoLibrary() {
    mosquitto_lib_cleanup();
}
