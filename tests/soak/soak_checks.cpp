/*
 * Reconciles what the soak captured on the wire with what the collector left in its SQLite rings.
 * Check first sorts the HTTP bodies and TLS messages by source, then takes the rings in turn: it
 * reads the rows, checks their numbering and TxStatus, matches published records to rows through a
 * textual key, and looks for each row at both servers. Problems become failures, tolerated
 * oddities become notes, and the counts go into figures that Table prints. The ring's name ties
 * everything together, so the source strings returned by the helpers must equal the names set in
 * ShippedRings.
 */
#include "tests/soak/soak_checks.h"

#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace soak {

// Each name is also the lookup key in ColumnsOf and in the delivery maps that DocumentSource and
// TlsSource fill. A ring renamed here alone would find no deliveries and would fall through to the
// meter columns.
std::vector<Ring> ShippedRings(const std::string& root) {
    const std::string db = root + "/velm/disk/AppData/K718/Corvane/Db/";
    return {
        {"AIO",
         db + "AIOCorvaneDB.db",
         "AIO_table",
         {"IOCard1/K736/A/AIOData", "IOCard1/K736/A/AIOAlarm"},
         "IOCard1/K736/C/AIODbPacket"},
        {"DIO",
         db + "DIOCorvaneDB.db",
         "DIO_table",
         {"IOCard1/K736/D/DIOData", "IOCard1/K736/D/DIEventCompleteRecord"},
         "IOCard1/K736/C/DIODbPacket"},
        {"TEMPERATURE",
         db + "TemperatureCorvaneDB.db",
         "Temperature_table",
         {"IOCard1/K736/T/TemperatureData", "IOCard1/K736/T/TemperatureAlarm"},
         "IOCard1/K736/C/TemperatureDbPacket"},
        {"RS485",
         db + "EMeterRS485CorvaneDb.db",
         "EnergyMeter_RS485_table",
         {"IOCard1/K736/E/EnergyMeterData", "IOCard1/K736/IREQ/EnergyMeterData",
          "IOCard1/K736/E/EnergyMeterAlarmData"},
         "IOCard1/K736/C/RS485DbPacket"},
        {"RS232",
         db + "RS232CorvaneDb.db",
         "RS232_table",
         {"IOCard1/K736/E/RS232Data"},
         "IOCard1/K736/C/RS232DbPacket"},
        {"SNMP",
         db + "SNMPCorvaneDb.db",
         "SNMP_table",
         {"IOCard1/K736/E/SNMPData", "IOCard1/K736/E/SNMPAlarmData"},
         "IOCard1/K736/C/SNMPDbPacket"},
    };
}

// The first column with this name wins. A missing column and an SQL NULL both come back as an
// empty string, so callers can't tell them apart.
std::string Row::Get(const std::string& name) const {
    for (const auto& c : columns)
        if (c.first == name)
            return c.second;
    return "";
}

// A missing or non-numeric value gives 0, which can't pass as a record number because Check counts
// from 1.
int Row::Number() const {
    return std::atoi(Get("RecordNumber").c_str());
}

// Missing or NULL reads as 0, so such a row counts as unacknowledged rather than as 255.
int Row::TxStatus() const {
    return std::atoi(Get("TxStatus").c_str());
}

// Writes *error only on failure and never clears it, so the caller must pass an empty string. A
// failure in the middle of the read still returns the rows read so far, so the error has to be
// looked at as well as the rows.
std::vector<Row> ReadRing(const Ring& ring, std::string* error) {
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(ring.db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *error = " (cannot open " + ring.db + ")";
        // SQLite usually hands back a handle even when the open fails, and it has to be closed;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return rows;
    }
    // Waits up to 5 seconds for a lock instead of failing at once, since the soak also polls the
    // rings while the collector is writing to them.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT * FROM " + ring.table + " ORDER BY oid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        *error = std::string(" (") + sqlite3_errmsg(db) + ")";
        // The message is copied into *error first because it belongs to the connection. A failed
        // prepare leaves stmt null, so there is nothing to finalize.
        sqlite3_close(db);
        return rows;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            // SQL NULL arrives as a null pointer, which must not be used to build a std::string.
            row.columns.emplace_back(sqlite3_column_name(stmt, i),
                                     text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    // The loop ends on any result other than a row, so only SQLITE_DONE proves that the whole
    // table was read.
    if (rc != SQLITE_DONE)
        *error = std::string(" (") + sqlite3_errmsg(db) + ")";
    // The statement goes first: sqlite3_close refuses to close a connection that still has an open
    // statement.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// An intact file gives the single row "ok", which the soak compares literally. Otherwise each
// problem is a row of its own, and they are joined as "first; second". A failed open or prepare
// returns its message in the same string, so it can't be taken for "ok".
std::string IntegrityCheck(const std::string& db_file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open " + db_file;
    }
    sqlite3_busy_timeout(db, 5000);
    std::string result;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(stmt, 0);
            result += (result.empty() ? "" : "; ") +
                      std::string(t != nullptr ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(stmt);
    } else {
        result = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return result;
}

namespace {

// A record's fields: split at every comma, one pair of enclosing double
// quotes taken off each (the acquisition daemons quote text fields, and the
// collector stores the text inside the quotes).
std::vector<std::string> Fields(const std::string& payload) {
    // The result has at least one field, even for an empty payload. For example, 7,"AB",,3
    // followed by a newline gives 7, AB, an empty field and 3.
    std::vector<std::string> out;
    std::string text = payload;
    // Trimmed before splitting, otherwise a trailing newline or NUL would hide the closing quote
    // of the last field and stay in its text.
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    size_t begin = 0;
    for (;;) {
        const size_t comma = text.find(',', begin);
        std::string f =
            text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        // The length test keeps a field that is a lone quote from being treated as a pair.
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"')
            f = f.substr(1, f.size() - 2);
        out.push_back(f);
        if (comma == std::string::npos)
            break;
        // After a trailing comma begin equals the text's length, which substr accepts, so the last
        // field comes out empty.
        begin = comma + 1;
    }
    return out;
}

bool IsStamp(const std::string& f) {
    // Built once, since compiling a regex is costly and this runs for the fields of every record.
    // The whole field must match one of the two layouts; an all-zero date has the right shape but
    // is turned down below.
    static const std::regex stamp(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d|\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
    return std::regex_match(f, stamp) && f.find("0000-00-00") == std::string::npos &&
           f.find("00/00/0000") == std::string::npos;
}

// Short records give empty fields instead of an out-of-range access, so a malformed payload ends
// up as a mismatch in the verdict.
std::string At(const std::vector<std::string>& f, size_t i) {
    return i < f.size() ? f[i] : std::string();
}

// The columns of a ring that identify a record: its type, request id, read
// time, and for the meter-like sources the device.
struct KeyColumns {
    const char* type;
    const char* request;
    const char* time;
    const char* device;  // nullptr: none
};

KeyColumns ColumnsOf(const std::string& source) {
    if (source == "AIO")
        return {"AIRecordType", "AIRequestId", "AIReadTime", nullptr};
    if (source == "DIO")
        return {"DIRecordType", "DIRequestId", "DIReadTime", nullptr};
    if (source == "TEMPERATURE")
        return {"TemperatureRecordType", "TemperatureRequestId", "TemperatureReadTime", nullptr};
    if (source == "SNMP")
        return {"DeviceRecordType", "DeviceRequestId", "DeviceReadTime", "SNMPDeviceID"};
    // RS485 and RS232 share these names; any other unlisted source would get them too.
    return {"MeterRecordType", "MeterRequestId", "MeterReadTime", "MeterID"};
}

// RecordKey and RowKey both build their text here, because the two sides are matched by string
// equality. The same text names the record in failures and notes.
std::string MakeKey(const std::string& type, const std::string& request, const std::string& time,
                    const std::string& device) {
    return "type " + type + ", request " + request + ", read " + time +
           (device.empty() ? "" : ", device " + device);
}

// The identity of a published record, from its fields: record type
// (field 2), request id (3), the device (5) of a meter, RS232 or SNMP
// record, and its read time (the first real time stamp).
std::string RecordKey(const std::string& source, const std::string& payload) {
    // Values are compared as text, without conversion: a type published as "01" would not match a
    // row holding "1". Without a valid stamp the time stays empty.
    const std::vector<std::string> f = Fields(payload);
    std::string time;
    for (const std::string& x : f) {
        if (IsStamp(x)) {
            time = x;
            break;
        }
    }
    const bool device = ColumnsOf(source).device != nullptr;
    return MakeKey(At(f, 2), At(f, 3), time, device ? At(f, 5) : "");
}

std::string RowKey(const std::string& source, const Row& row) {
    const KeyColumns c = ColumnsOf(source);
    return MakeKey(row.Get(c.type), row.Get(c.request), row.Get(c.time),
                   c.device != nullptr ? row.Get(c.device) : "");
}

// Which source a document the HTTP server received belongs to. The
// documents carry no source name; the soak's devices make them tell apart:
// the meters' and devices' model names, the digital inputs' four levels,
// the first sensor's 21.5 and the converter's 12.00.
std::string DocumentSource(const std::vector<std::string>& f, const std::string& body) {
    // The model names are searched for in the whole body and come first, so a meter document whose
    // field 6 happens to begin with 21.5 is still RS485. Only then does field 6 decide: "1-0-1-1"
    // is DIO, "21.50" is TEMPERATURE.
    if (body.find(",MTR-") != std::string::npos)
        return "RS485";
    if (body.find(",RTU-232,") != std::string::npos)
        return "RS232";
    if (body.find(",UPS-1,") != std::string::npos)
        return "SNMP";
    static const std::regex levels("[01]-[01]-[01]-[01]");
    const std::string values = At(f, 6);
    if (std::regex_match(values, levels))
        return "DIO";
    // Searching backwards from position 0 is a prefix test: "21.53" matches, "121.5" does not.
    if (values.rfind("21.5", 0) == 0)
        return "TEMPERATURE";
    if (values.rfind("12.00", 0) == 0)
        return "AIO";
    return "";
}

// One delivery of a row: its record number and read time as the document
// carries them (fields 3 and 2).
struct Delivery {
    int number;
    std::string read_time;
};

std::string TlsSource(const std::string& topic) {
    static const std::map<std::string, std::string> topics = {
        {"Gateway/K736/RS485", "RS485"}, {"Gateway/K736/DIO", "DIO"},
        {"Gateway/K736/RS232", "RS232"}, {"Gateway/K736/Temperature", "TEMPERATURE"},
        {"Gateway/K736/AIO", "AIO"},     {"Gateway/K736/SNMP", "SNMP"}};
    // Topics must match exactly; anything else gives an empty source, which Check skips.
    auto it = topics.find(topic);
    return it == topics.end() ? "" : it->second;
}

// Checks one server's deliveries of a ring's rows: every row at least
// once, first arrivals in record-number order. Returns the rows reached.
// Every row must reach both servers: a forwarder that is killed leaves the
// DbPackets it had not handled with its broker, which hands them over again.
size_t CheckDeliveries(const std::string& server, const std::string& source,
                       const std::vector<Row>& rows, const std::vector<Delivery>& deliveries,
                       size_t* duplicates, Verdict* v) {
    // With rows 1 to 3 and arrivals 1, 3, 2, 3, first_order becomes 1, 3, 2. All three rows are
    // reached, one duplicate is added, and one step is out of order, reported as "2 after 3".
    std::map<int, int> seen;  // number -> deliveries
    std::vector<int> first_order;
    for (const Delivery& d : deliveries) {
        // The old count is zero only at the first arrival, so repeats never enter the order check.
        if (seen[d.number]++ == 0)
            first_order.push_back(d.number);
    }
    size_t reached = 0;
    for (const Row& row : rows) {
        auto it = seen.find(row.Number());
        if (it == seen.end()) {
            v->failures.push_back(source + " row " + std::to_string(row.Number()) + " (read " +
                                  row.Get("RecordReadTime") + ") never reached the " + server);
            continue;
        }
        // Adds to the caller's counter rather than setting it, because Check passes the same one
        // for both servers.
        ++reached;
        *duplicates += static_cast<size_t>(it->second - 1);
    }
    size_t out_of_order = 0;
    std::string example;
    for (size_t i = 1; i < first_order.size(); ++i) {
        // Each first arrival is compared with the one just before it, so gaps in the numbers are
        // not an order fault here.
        if (first_order[i] < first_order[i - 1]) {
            ++out_of_order;
            if (example.empty())
                example =
                    std::to_string(first_order[i]) + " after " + std::to_string(first_order[i - 1]);
        }
    }
    if (out_of_order != 0)
        v->failures.push_back(source + ": " + std::to_string(out_of_order) + " rows reached the " +
                              server + " out of order (first: row " + example + ")");
    return reached;
}

}  // namespace

// Nothing stops the run early, so one verdict carries the problems of all rings. A ring that can't
// be opened has no rows, and its published records are then judged as not stored as well.
Verdict Check(const std::vector<Ring>& rings, const Observed& observed) {
    Verdict v;
    // The deliveries of each source at each server.
    std::map<std::string, std::vector<Delivery>> http;
    std::map<std::string, std::vector<Delivery>> tls;
    for (const std::string& body : observed.http) {
        const std::vector<std::string> f = Fields(body);
        const std::string source = DocumentSource(f, body);
        if (source.empty()) {
            v.failures.push_back("the HTTP server received a document of no known source: " +
                                 body.substr(0, 200));
            continue;
        }
        http[source].push_back({std::atoi(At(f, 3).c_str()), At(f, 2)});
    }
    for (const Seen& s : observed.tls) {
        const std::string source = TlsSource(s.topic);
        if (source.empty())
            continue;  // command responses
        const std::vector<std::string> f = Fields(s.payload);
        tls[source].push_back({std::atoi(At(f, 3).c_str()), At(f, 2)});
    }

    for (const Ring& ring : rings) {
        SourceFigures fig;
        fig.source = ring.name;
        // Fresh for each ring, since ReadRing leaves it untouched on success.
        std::string error;
        const std::vector<Row> rows = ReadRing(ring, &error);
        if (!error.empty())
            v.failures.push_back(ring.name + " ring cannot be read" + error);
        fig.stored = rows.size();

        // Record numbers: 1, 2, 3, ... in row order (no ring wraps in a soak).
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Number() != static_cast<int>(i + 1)) {
                v.failures.push_back(ring.name + " ring: row " + std::to_string(i + 1) +
                                     " has record number " + std::to_string(rows[i].Number()) +
                                     " (numbers must be unique and continuous)");
                // One gap shifts every later number, so only the first mismatch is reported: 1, 2,
                // 4 fails at row 3.
                break;
            }
        }
        for (const Row& row : rows) {
            if (row.TxStatus() != 255)
                v.failures.push_back(ring.name + " row " + std::to_string(row.Number()) +
                                     " has TxStatus " + row.Get("TxStatus") + ", not 255");
        }

        // Every published record is a row, unless the collector took it in
        // the instant it was killed.
        std::map<std::string, int> stored_keys;
        for (const Row& row : rows)
            ++stored_keys[RowKey(ring.name, row)];
        // A record the broker or its publisher sent again (QoS 1 after a
        // reconnection) arrives twice with the same bytes: it is one record.
        std::map<std::string, int> produced_keys;
        // The topic is part of the entry, so equal bytes on two topics of one ring still count as
        // two records.
        std::set<std::string> payloads;
        size_t republished = 0;
        for (const Seen& s : observed.local) {
            bool mine = false;
            for (const std::string& t : ring.record_topics)
                mine = mine || s.topic == t;
            if (!mine)
                continue;
            if (!payloads.insert(s.topic + "|" + s.payload).second) {
                ++republished;
                continue;
            }
            // Counted after the repeat test, so produced holds distinct records only.
            ++fig.produced;
            const std::string key = RecordKey(ring.name, s.payload);
            // Keys are counted, not just looked up, because records may share one. With two rows
            // stored under a key, the first two publications are covered (0 < 2, 1 < 2) and the
            // third is missing (2 < 2 fails).
            if (produced_keys[key]++ < stored_keys[key])
                continue;
            // For a kill at t=100, a record seen at 99.2 is excused, while one at 98.5 or 100.3
            // must be stored. This needs s.at and killed_at to be on the same recorder's clock.
            bool in_kill = false;
            for (const KillWindow& w : observed.kills)
                in_kill = in_kill || (s.at >= w.killed_at - kKillInstant && s.at <= w.killed_at);
            if (in_kill) {
                ++fig.lost_in_kill;
                v.notes.push_back(ring.name + " record taken at t=" + std::to_string(s.at) +
                                  " s, in the instant of a collector kill, is not stored: " + key);
            } else {
                v.failures.push_back(ring.name + " record published at t=" + std::to_string(s.at) +
                                     " s on " + s.topic + " is not stored: " + key + " |" +
                                     s.payload + "|");
            }
        }
        if (republished != 0)
            v.notes.push_back(ring.name + ": " + std::to_string(republished) +
                              " record(s) published again with the same bytes (counted once)");
        for (const auto& [key, n] : stored_keys) {
            // Surplus rows are only a note: a record sent again is counted once above, yet the
            // collector may have stored both copies. Three rows against two publications report
            // one.
            if (n > produced_keys[key])
                v.notes.push_back(ring.name + ": " + std::to_string(n - produced_keys[key]) +
                                  " row(s) stored more often than published: " + key);
        }

        size_t duplicates = 0;
        // Indexing creates an empty list for a source with no deliveries, so all its rows are then
        // reported as never reached.
        fig.http =
            CheckDeliveries("HTTP server", ring.name, rows, http[ring.name], &duplicates, &v);
        fig.tls = CheckDeliveries("TLS broker", ring.name, rows, tls[ring.name], &duplicates, &v);
        fig.duplicates = duplicates;
        v.figures.push_back(fig);
    }
    return v;
}

std::string Table(const Verdict& v) {
    std::ostringstream out;
    char line[200];
    const char* head = "%-12s %9s %7s %7s %7s %10s %13s\n";
    // The widths must stay equal to those in head, or the columns no longer line up. A full line
    // is about 72 characters, well within the buffer.
    const char* row = "%-12s %9zu %7zu %7zu %7zu %10zu %13zu\n";
    std::snprintf(line, sizeof line, head, "source", "produced", "stored", "HTTP", "TLS",
                  "duplicates", "lost-in-kill");
    out << line;
    SourceFigures total;
    total.source = "total";
    for (const SourceFigures& f : v.figures) {
        std::snprintf(line, sizeof line, row, f.source.c_str(), f.produced, f.stored, f.http, f.tls,
                      f.duplicates, f.lost_in_kill);
        out << line;
        total.produced += f.produced;
        total.stored += f.stored;
        total.http += f.http;
        total.tls += f.tls;
        total.duplicates += f.duplicates;
        total.lost_in_kill += f.lost_in_kill;
    }
    // Printed even when there are no figures, as a line of zeros.
    std::snprintf(line, sizeof line, row, total.source.c_str(), total.produced, total.stored,
                  total.http, total.tls, total.duplicates, total.lost_in_kill);
    out << line;
    return out.str();
}

}  // namespace soak
