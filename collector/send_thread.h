// The send thread: on every pass with the send gate open and the WAN up it
// visits the due sources in the order AIO, DIO, Temperature, RS232, RS485,
// SNMP and publishes each one's oldest unsent row, one row in flight per
// source. The retry functions, called by the main loop, raise a source's retry
// flag when its acknowledgement is overdue by its publish interval, and open
// the send gate for the re-send. A source whose send step failed is tried
// again after a pause. Neither waits for a message to open the gate.
#pragma once

#include "collector/corvane_types.h"
#include "common/mqtt_client.h"

// Pause after a failed send step of a source (its file could not be read,
// its row made no packet, the publish failed) before the send gate opens for
// it again (milliseconds): the pace at which a ring's kept work is tried.
constexpr unsigned kFailedSendRetryPauseMs = 2000;

// Thread entry; never returns.
void* SendRecordsThread(void* arg);

// One pass of the send thread, without its closing 1000 ms pause (so a test
// or benchmark can drive passes itself).
void SendRecordsPass(CorvaneMainStructure* s, MqttClientConfig* cfg);

// Reads /tmp/networkstatus (unless enablelanmqtt) into gui8_WanStatus.
void UpdateWanStatus(const CorvaneMainStructure& s);

// Send step of one source with the FlagSetTime snapshot taken before it.
void SendSourceCVDBRecord(CorvaneMainStructure* s, Source src, MqttClientConfig* cfg,
                          double flag_set_time_snapshot);

// Unsent step: runs the source's reader; n >= 1 published, 0 none, < 0 failed.
int SendUnsentSourceCVDBRecord(CorvaneMainStructure* s, Source src, MqttClientConfig* cfg);

// Retry functions (main loop).
void SetAIDBRetryFlag();
void SetDIDBRetryFlag();
void SetTemperatureDBRetryFlag();
void SetRS485DBRetryFlag();
void SetRS232DBRetryFlag();
void SetSNMPDBRetryFlag();

// Monotonic clock in whole seconds (0 when unreadable, with an error line).
uint32_t MonotonicWholeSeconds();
