// The acknowledgement pin: GPIO 42 goes to 1 on every RS485 acknowledgement
// (the collector never sets it back to 0).
//
// The acknowledgement's row is updated inside the message callback, before
// the broker counts the message delivered; the pin only drives an output, so
// its write runs on the collector's own pin worker, never on the network
// thread: a pin that is slow to take its value holds neither the keepalive
// nor the records and acknowledgements that follow.
#pragma once

// Queues one write of the pin for an RS485 acknowledgement.
// The writes run one after the other on the pin worker, in the order they
// were queued (the order the acknowledgements came in); each prints
// "GPIO Toggle result : <rc>". The worker starts with the first write.
void QueueAcknowledgementPin();
