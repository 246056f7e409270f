// The oldest unsent row of a source, joined into a DbPacket and published to
// the forwarders on the source's HTTPSendPublishTopic.
#pragma once

#include <string>
#include <vector>

#include "collector/corvane_types.h"
#include "common/mqtt_client.h"
#include "records/db_packet.h"

// Limits of a DbPacket (the ring writer refuses a row that would break them).
using gw::records::kMaxDbPacket;
using gw::records::kMaxDbPacketValue;
using gw::records::kMaxDbPacketValues;

// Reads and publishes the oldest unsent row. Returns its record number (1 or
// more) when it was published, 0 when there is no unsent row, -1 on failure
// (database not opened, query failed, bad row or failed publish).
int ReadSourceCVDBRecordAndPublish(CorvaneMainStructure* s, Source src, MqttClientConfig* cfg);

// The SELECT of the oldest unsent row; empty (with *error) when a column name
// is not configured.
std::string BuildOldestUnsentSelect(const CorvaneMainStructure& s, Source src, std::string* error);

// Row callback of the SELECT: copies the row's column texts (NULL as empty
// text) into the value table given as context (a ReadColumnValues), at most
// kMaxDbPacketValues of them.
struct ReadColumnValues {
    std::vector<std::string> values;
    bool row_seen = false;
    bool too_large = false;  // the row had more values than the table keeps
};
int ReadColumnValuesCallback(void* context, int argc, char** argv, char** column_names);
