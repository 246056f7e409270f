/*
 * Builds a SELECT from a source's configured column names, runs it with retries through a row
 * callback into a value table, and turns the one row it returns into a packet that is published
 * over MQTT. The database is closed before the packet is made. A publish leaves the row's status
 * as it was, so the same row is selected again until its status is changed elsewhere. A row that
 * makes no packet gets another status here, through a second connection, so that the next pass
 * reaches the row after it. What a pass does to the send gate depends on the source and on how far
 * the pass came.
 */
#include "collector/db_reader.h"

#include <cstdio>

#include "collector/corvane_mqtt.h"
#include "collector/db_access.h"
#include "collector/db_config.h"
#include "collector/send_gate.h"
#include "collector/source_info.h"
#include "common/log.h"
#include "common/time_utils.h"
#include "common/trace.h"

namespace {

const char* kModule = "db_reader.cpp";

// The table is indexed by the source's number, so its order must stay AIO, DIO, Temperature,
// RS485, RS232, SNMP. The result is a configuration key, which Column() turns into the name used
// in the SQL.
const char* StatusColumnKey(Source src) {
    static const char* keys[kSourceCount] = {
        "AITxStatusColumn",          "DITxStatusColumn",          "TemperatureTxStatusColumn",
        "EMeterRS485TxStatusColumn", "EMeterRS232TxStatusColumn", "SNMPTxStatusColumn"};
    return keys[src];
}

// The plain sources get a null pointer, so the result must not be printed unchecked.
const char* ConnectLogText(Source src) {
    switch (src) {
        case Source::kRS485:
            return "Could not connect Energymeter RS484 database";
        case Source::kRS232:
            return "Could not connect Energymeter RS232 database";
        case Source::kSNMP:
            return "Could not connect Energymeter SNMP database";
        default:
            return nullptr;
    }
}

// The default text names SNMP, so this is meant for polled sources only; the reader checks
// info.polled before it calls.
const char* ReadFailLogText(Source src) {
    switch (src) {
        case Source::kRS485:
            return "can not read the record from table RS484 table";
        case Source::kRS232:
            return "can not read the record from table RS232 table";
        default:
            return "can not read the record from table SNMP table";
    }
}

}  // namespace

// SQLite calls this for each row, and a result other than 0 would abort the query, so trouble is
// told through the table's flags instead. Values are appended, never cleared: the caller must hand
// over an empty table for each run.
int ReadColumnValuesCallback(void* context, int argc, char** argv, char** /*column_names*/) {
    auto* table = static_cast<ReadColumnValues*>(context);
    // A row of fewer than two columns leaves row_seen false, and the caller then treats it as no
    // row.
    if (table == nullptr || argc < 2)
        return 0;
    for (int i = 0; i < argc; ++i) {
        // Tested before the append, so a row of exactly kMaxDbPacketValues values passes and the
        // next value sets the flag.
        if (table->values.size() >= kMaxDbPacketValues) {
            table->too_large = true;
            break;
        }
        // NULL reads as empty text; a value too long for a DbPacket is kept
        // whole, for the packet's own check to refuse.
        table->values.push_back(argv[i] != nullptr ? argv[i] : "");
    }
    // Set for a row that is too large as well, so that the caller refuses it rather than reporting
    // an empty table.
    table->row_seen = true;
    return 0;
}

// The columns stand in the order of DbPacketColumnKeys, which is the order in which the values
// later reach WriteDbPacket. Table and column names are joined into the text because SQL
// parameters can stand for values only, not for names.
std::string BuildOldestUnsentSelect(const CorvaneMainStructure& s, Source src, std::string* error) {
    const CorvaneSrcDBParams& p = s.CorvaneDBParams.src[src];
    std::string sql = "SELECT ";
    const std::vector<std::string>& keys = DbPacketColumnKeys(src);
    for (size_t i = 0; i < keys.size(); ++i) {
        // These two keys are column names themselves; the others are looked up in the source's
        // configuration.
        std::string column =
            keys[i] == "SiteID" || keys[i] == "SoftwareVer" ? keys[i] : p.Column(keys[i]);
        if (column.empty()) {
            *error = "no column configured for " + keys[i];
            return std::string();
        }
        if (i)
            sql += ",";
        sql += column;
    }
    std::string status = p.Column(StatusColumnKey(src));
    if (p.i8_TableName.empty() || status.empty()) {
        *error = p.i8_TableName.empty()
                     ? "no TableName configured"
                     : std::string("no column configured for ") + StatusColumnKey(src);
        return std::string();
    }
    // The lowest rowid counts as the oldest row. With an unsent status of 0 the end reads "WHERE
    // <status column> = 0 ORDER BY rowid ASC limit 1;".
    sql += " FROM " + p.i8_TableName + " WHERE " + status + " = " +
           std::to_string(p.ui16_TxStatus) + " ORDER BY rowid ASC limit 1;";
    return sql;
}

// Status written into a row that can never be made into a DbPacket: neither
// the unsent mark nor a forwarder's status.
static uint16_t UnforwardableStatus(uint16_t unsent) {
    // An unsent mark of 0 gives 1 and a mark of 1 gives 2: the result differs from the mark, so
    // the SELECT no longer finds the row.
    return unsent == 1 ? 2 : 1;
}

// Finds the row again by the SELECT's own status condition and rowid order, so the two statements
// must be changed together. A failure is only printed: the row stays unsent and is met again on a
// later pass.
static void MarkOldestUnsentRowUnforwardable(const CorvaneMainStructure& s, Source src) {
    const CorvaneSrcDBParams& p = s.CorvaneDBParams.src[src];
    const std::string status = p.Column(StatusColumnKey(src));
    if (p.i8_TableName.empty() || status.empty())
        return;
    const std::string sql = "UPDATE " + p.i8_TableName + " SET " + status +
                            " = ? WHERE rowid = (SELECT rowid FROM " + p.i8_TableName + " WHERE " +
                            status + " = ? ORDER BY rowid ASC LIMIT 1);";
    // The reader has closed its connection by now, so the update opens its own.
    CorvaneDb db;
    if (!OpenCorvaneDb(&db, src, p.i8_DatabaseName, nullptr))
        return;
    gw::records::SqliteStatement update;
    int rc = SQLITE_ERROR;
    // When Prepare fails, rc keeps SQLITE_ERROR and the failure branch below reports it.
    if (update.Prepare(db.Connection(), sql)) {
        update.BindInt(1, UnforwardableStatus(p.ui16_TxStatus));
        update.BindInt(2, p.ui16_TxStatus);
        rc = update.Step();
    }
    // The statement goes before the outcome is reported from the connection.
    update.Finalize();
    // An UPDATE that matches no row also ends with SQLITE_DONE, so the change count has to confirm
    // that one row was marked.
    if (rc == SQLITE_DONE && db.Connection().Changes() == 1) {
        printf("The row is marked with status %u and will not be forwarded\n",
               UnforwardableStatus(p.ui16_TxStatus));
        WriteLogMessage("%s: a row that makes no DbPacket is marked with status %u and skipped",
                        p.i8_TableName.c_str(), UnforwardableStatus(p.ui16_TxStatus));
    } else {
        printf("Marking the row as not forwardable failed: %s\n", db.Error().c_str());
    }
}

// A polled source closes the send gate after every completed query, whether the row was sent,
// refused, missing or failed to publish. DIO and Temperature close it only after a successful
// publish, and AIO does not close it here. A failure before or during the query leaves the gate
// alone.
int ReadSourceCVDBRecordAndPublish(CorvaneMainStructure* s, Source src, MqttClientConfig* cfg) {
    TRACE_START(kModule);
    const CorvaneSourceInfo& info = SourceInfo(src);
    const CorvaneSrcDBParams& p = s->CorvaneDBParams.src[src];
    const CorvaneSrcDBConfig& dbc = s->CorvaneDBConfig.src[src];

    std::string error;
    const std::string sql = BuildOldestUnsentSelect(*s, src, &error);
    if (sql.empty()) {
        printf("can not read the record from table %s\nError Message:%s\n", p.i8_TableName.c_str(),
               error.c_str());
        TRACE_END(kModule);
        return -1;
    }

    ReadColumnValues table;
    CorvaneDb db;
    if (!OpenCorvaneDb(&db, src, p.i8_DatabaseName, ConnectLogText(src))) {
        fprintf(stderr, "Can not connect database '%s'\nError Message: %s\n",
                p.i8_DatabaseName.c_str(), db.Error().c_str());
        printf("Exiting Context\n");
        TRACE_END(kModule);
        return -1;
    }
    RetryRule rule;
    rule.tries = p.i16_MaxReadTry;
    // Only polled sources pause between tries; for the others the wait is 0.
    rule.wait = info.polled ? dbc.i32_DatabaseAccessWaitInterval : 0;
    rule.wait_in_ms = true;
    rule.retry_line = "will wait for an interval of '%d' milliseconds and read again\n";
    bool ok = RunWithRetry(
        src, rule,
        [&](std::string* err) {
            // The callback appends, so values left by a failed try would otherwise stand in front
            // of those of the next one.
            table = ReadColumnValues();
            return db.Connection().Exec(sql, err, ReadColumnValuesCallback, &table);
        },
        [&](const std::string& err) {
            printf("can not read the record from table %s\nError Message:%s\n",
                   p.i8_TableName.c_str(), err.c_str());
            if (info.polled)
                WriteLogMessage("%s", ReadFailLogText(src));
        },
        &error);
    // Closed before the packet is made, so that the database is not held open during the publish
    // or while a bad row is marked.
    db.Close();
    if (!ok) {
        printf("Reading record which is not sent is failure\n");
        if (info.polled)
            WriteLogMessage("Reading record which is not sent is failure");
        TRACE_END(kModule);
        return -1;
    }

    // The polled sources close the send gate after every completed read: their
    // next pass follows the next MQTT message.
    auto close_gate_polled = [&]() {
        if (!info.polled)
            return;
        char stamp[32];
        GetTimeStampQuiet(stamp, sizeof stamp);
        printf("Publish Time Stamp Start: %s\n", stamp);
        printf("%sDBRecord published, next record waits for its publish status\n", info.name);
        WriteLogMessage("%sDBRecord published, next record waits for its publish status",
                        info.name);
        CloseSendGateAfterRead();
    };

    if (!table.row_seen) {
        printf("%s\n", info.no_rows_text);
        if (info.polled)
            WriteLogMessage("%s", info.no_rows_text);
        close_gate_polled();
        TRACE_END(kModule);
        return 0;
    }

    // The values count from 0. A configured index of 3 means position 3 for a polled source but
    // position 2 for a plain one.
    const int index = info.polled ? p.i16_RIDClmnIndex : p.i16_RIDClmnIndex - 1;
    std::string packet;
    int32_t number = 0;
    bool made = false;
    // Both cases are caught before WriteDbPacket: a table that is too large holds only part of its
    // row, and a negative index, such as -1 from a plain source configured with 0, would become a
    // huge size_t.
    if (table.too_large) {
        error = "more than " + std::to_string(kMaxDbPacketValues) + " values";
    } else if (index < 0) {
        error = "no record number at position " + std::to_string(index);
    } else {
        made = gw::records::WriteDbPacket(table.values, static_cast<size_t>(index), &packet,
                                          &number, &error);
    }
    if (!made) {
        printf("The oldest unsent row of table %s makes no DbPacket (%s): not published\n",
               p.i8_TableName.c_str(), error.c_str());
        // Left unsent, this row would be the oldest unsent row for ever and
        // hold back every later reading of the source; it is marked as not
        // forwardable (kept in the ring for inspection) so the next one goes.
        MarkOldestUnsentRowUnforwardable(*s, src);
        close_gate_polled();
        TRACE_END(kModule);
        return -1;
    }

    // Topic slots count from 1, so slot 1 is element 0 of the array.
    const int rc = Mosquitto_PublishText(
        cfg, s->CorvaneMqttTopics.i8_HTTPSendPublishTopics[info.topic_slot - 1], packet);
    if (rc != 0) {
        close_gate_polled();
        TRACE_END(kModule);
        return -1;  // not in flight: the row goes again on the next pass that sends
    }
    if (info.polled) {
        printf("%sDBRecord number %d published successfully\n", info.name, number);
        WriteLogMessage("%sDBRecord number %d published successfully", info.name, number);
        close_gate_polled();
    } else if (src == Source::kDIO || src == Source::kTemperature) {
        CloseSendGateAfterRead();
    }
    TRACE_END(kModule);
    return number;
}
