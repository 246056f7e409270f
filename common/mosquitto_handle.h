// Ownership of libmosquitto's resources for a daemon that drives raw clients
// (mosquitto_new) instead of the client wrapper: the client is destroyed and
// the library cleaned up when their owners go, on every return path.
//
//   MosquittoLibrary library;                              // mosquitto_lib_init
//   MosquittoHandle client(mosquitto_new(nullptr, true, nullptr));
//   if (!client) return 1;                                 // library cleaned up
#pragma once

#include <memory>

struct mosquitto;

struct MosquittoDestroyer {
    void operator()(struct mosquitto* mosq) const noexcept;
};

// A client that mosquitto_destroy ends with its owner.
using MosquittoHandle = std::unique_ptr<struct mosquitto, MosquittoDestroyer>;

// mosquitto_lib_init while the object is made, mosquitto_lib_cleanup when it
// goes: declare it before the clients it serves, so that they go first.
class MosquittoLibrary {
  public:
    MosquittoLibrary();
    ~MosquittoLibrary();
    MosquittoLibrary(const MosquittoLibrary&) = delete;
    MosquittoLibrary& operator=(const MosquittoLibrary&) = delete;
};
