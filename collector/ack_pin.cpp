#include "collector/ack_pin.h"

#include <cstdio>

#include "common/message_worker.h"
#include "io/gpio.h"

namespace {

constexpr int kAcknowledgementPin = 42;

// Every write sets the same level, so writes that pile up behind a pin that
// does not take its value add nothing; past this many the queue stops
// growing and each write refused is reported.
constexpr size_t kMaxWaitingPinWrites = 64;

MessageWorker& PinWorker() {
    // Never destroyed: the process ends with _exit, and a worker held by a pin
    // write must not hold the end of the process either.
    static MessageWorker* worker = new MessageWorker(
        kMaxWaitingPinWrites,
        [](const ReceivedMessage&) {
            int rc = gw::io::Toggle_GPIO(kAcknowledgementPin, 1);
            printf("GPIO Toggle result : %d\n", rc);
        },
        [](const ReceivedMessage&) {
            printf("GPIO %d write for an RS485 acknowledgement dropped: %zu writes still wait\n",
                   kAcknowledgementPin, kMaxWaitingPinWrites);
        });
    return *worker;
}

}  // namespace

void QueueAcknowledgementPin() {
    MessageWorker& worker = PinWorker();
    worker.Start();
    worker.Push(ReceivedMessage());
}
