// A private network namespace for the test process.
//
// Every daemon talks to its broker on the fixed 127.0.0.1:1883. A test that
// starts a broker first moves into a network namespace of its own, so its
// broker, its daemons and every other fixed port are private to the test and
// ctest can run tests in parallel (CI runs as root, which unshare needs).
#pragma once

#include <string>

namespace gwtest {

// Moves the calling thread into a new network namespace with the loopback
// interface up (127.0.0.1 usable). Idempotent: the first call creates the
// namespace; later calls, from any thread of the process, join that same
// namespace. Processes forked afterwards (broker, daemons, socat) and threads
// created afterwards by the calling thread inherit it.
//
// Call it before creating sockets or threads that must live in the namespace;
// Broker::Start() calls it itself. Returns false and fills `error` when the
// namespace cannot be entered (for example when not running as root).
bool EnterPrivateNetworkNamespace(std::string* error = nullptr);

// True once this process has a private namespace (EnterPrivateNetworkNamespace
// succeeded at least once).
bool InPrivateNetworkNamespace();

}  // namespace gwtest
