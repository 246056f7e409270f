// When a started daemon is ready: every subscription it makes on its brokers
// is in place, so a message a test publishes from then on reaches it, and a
// daemon that also works by itself (reads its inputs, runs its relay engine,
// polls its devices) has begun that loop.
//
// Tests decide this in one place, here, from the sign each daemon gives:
// - daemons on the common MQTT client with its debug callbacks print one
//   "Subscribed (mid: ...)" line for each subscription the broker
//   acknowledged: ready once all of them are there;
// - daemons on the common client without those callbacks print nothing on an
//   acknowledgement, but announce how many topics they subscribe
//   ("topic_count : N") and carry their process id in their client id: the
//   local broker logs each acknowledgement it sends to that client
//   ("Sending SUBACK to <id>/<pid>-..."), and they are subscribed once all N
//   are logged (the request scheduler prints its acknowledgements too, but
//   is waited for the same way; its id base is the collector's, and the
//   process id tells the two apart);
// - the meter poller prints nothing on an acknowledgement, but prints the
//   topic of every request it receives: a read request for a meter no device
//   has (which reads nothing and publishes nothing) is sent again and again
//   until the daemon reports it;
// - the MQTT forwarder prints neither: its brokers log each acknowledgement
//   they send to it ("Sending SUBACK to OstrelApp/..." on the local broker,
//   where it keeps a persistent session, "Sending SUBACK to auto-..." on the
//   external one);
// - the alarm trigger subscribes nothing: ready once it polls.
#pragma once

#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace gwtest {

class Broker;
class MqttCapture;
class TlsBroker;

// What WaitReady may look at besides the daemon's own output.
struct ReadyWitness {
    // A connected client on the local broker that sends the probe of a
    // daemon that only shows readiness in answer to one.
    MqttCapture* prober = nullptr;
    // The local broker and the server's external broker, for a daemon whose
    // acknowledgements only the brokers' logs show. Without `external` only
    // the local subscriptions are waited for (the MQTT forwarder).
    const Broker* local = nullptr;
    const TlsBroker* external = nullptr;
};

// Waits until `daemon` (started by its program name) is ready. Returns false
// with a gtest failure saying which sign was missing, at the bound or as
// soon as the daemon has ended.
bool WaitReady(Process& daemon, const ReadyWitness& witness = {}, milliseconds timeout = kMustCome);

}  // namespace gwtest
