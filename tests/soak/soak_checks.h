// What the soak checks at its end: the records the acquisition daemons
// published (seen on the local broker), the rows of the collector's rings,
// and the documents that reached the HTTP server and the TLS broker.
#pragma once

#include <string>
#include <vector>

#include "tests/soak/soak_recorder.h"

namespace soak {

// One of the collector's six rings.
struct Ring {
    std::string name;                        // AIO, DIO, TEMPERATURE, RS485, RS232, SNMP
    std::string db;                          // file in the root tree
    std::string table;                       // its table
    std::vector<std::string> record_topics;  // acquisition topics stored in it
    std::string packet_topic;                // its DbPacket topic
};

// The rings as the shipped collector configuration lays them out; `root`
// is the root tree's directory.
std::vector<Ring> ShippedRings(const std::string& root);

// One row of a ring: its columns by name.
struct Row {
    std::vector<std::pair<std::string, std::string>> columns;
    std::string Get(const std::string& name) const;
    int Number() const;
    int TxStatus() const;
};

// Every row of `ring`, in record-number order (oid order); *error set when
// the file cannot be read.
std::vector<Row> ReadRing(const Ring& ring, std::string* error);

// "ok", or what SQLite's integrity check reports.
std::string IntegrityCheck(const std::string& db_file);

// A span of time during which the collector was not running or was killed:
// [killed_at, ready_at] in recorder seconds.
// A record the local broker routed within this many seconds before a
// collector kill may have been taken by the collector (acknowledged to the
// broker on receipt) and not yet committed when it died.
constexpr double kKillInstant = 1.0;

struct KillWindow {
    double killed_at = 0;
    double ready_at = 0;
};

struct SourceFigures {
    std::string source;
    size_t produced = 0;      // records published on the source's topics
    size_t stored = 0;        // rows in the ring
    size_t http = 0;          // rows that reached the HTTP server at least once
    size_t tls = 0;           // rows that reached the TLS broker at least once
    size_t duplicates = 0;    // deliveries beyond the first (both servers)
    size_t lost_in_kill = 0;  // records taken in the instant of a SIGKILL, not stored
};

struct Verdict {
    std::vector<SourceFigures> figures;
    std::vector<std::string> failures;  // each names the record or row
    std::vector<std::string> notes;     // informative lines
};

struct Observed {
    std::vector<Seen> local;        // local broker, every topic
    std::vector<Seen> tls;          // TLS broker's server side
    std::vector<std::string> http;  // request bodies in arrival order
    std::vector<KillWindow> kills;  // the collector's
};

Verdict Check(const std::vector<Ring>& rings, const Observed& observed);

// The table of figures, one line per source and a total.
std::string Table(const Verdict& v);

}  // namespace soak
