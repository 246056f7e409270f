// The record dispatcher: every message the collector receives passes through
// on_message_callback on libmosquitto's network thread. Records are stored in
// their source's ring, acknowledgements are applied to their rows.
#pragma once

#include <mosquitto.h>

#include <cstddef>
#include <string>
#include <vector>

#include "collector/corvane_types.h"

// The collector's message callback (installed with its MQTT client).
void on_message_callback(struct mosquitto* mosq, void* obj,
                         const struct mosquitto_message* message);

// A source that a received topic feeds, and whether the topic is the
// source's alarm slot (its record is then stored as an alarm row).
struct CorvaneFeed {
    Source src;
    bool alarm;
};
// The enabled sources fed by `topic`, in source order (AIO, DIO,
// Temperature, RS485, RS232, SNMP): a topic held by the slots of two
// sources feeds both.
std::vector<CorvaneFeed> SourcesFedBy(const CorvaneMainStructure& s, const std::string& topic);

// The collector's handling of one message after the common prologue.
void HandleCorvaneMessage(CorvaneMainStructure* s, const std::string& topic, const char* payload,
                          size_t len);

// Reads /tmp/ModemAnalytics.txt into the modem details; 0, or 1 when the file
// cannot be read (the details keep their last values).
int ReadModemAnalyticsFile(CorvaneMainStructure* s);

// The modem details of one analytics line: operator = field 1, network mode =
// field 2, signal strength = the last four fields (or as many as there are)
// joined with "_". Runs of commas count as one separator.
void ParseModemAnalyticsLine(const std::string& line, std::string* network_operator,
                             std::string* network_mode, std::string* signal_strength);
