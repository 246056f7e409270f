#include "collector/ring_writer.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "collector/db_access.h"
#include "collector/db_config.h"
#include "collector/db_reader.h"
#include "collector/source_info.h"
#include "common/log.h"
#include "common/time_utils.h"
#include "common/trace.h"

namespace {

const char* kModule = "ring_writer.cpp";

std::string NowStamp() {
    char buf[32];
    GetTimeStampQuiet(buf, sizeof buf);
    return buf;
}

// The record text of the source that the row takes.
const std::string& RecordTextOf(const CorvaneMainStructure& s, Source src,
                                const CorvaneWriteArgs& a) {
    static const std::string kEmpty;
    const CorvaneDBDataT& d = s.CorvaneDBData;
    switch (src) {
        case Source::kAIO:
            return d.i8_AIORecord;
        case Source::kDIO:
            return d.i8_DIORecord;
        case Source::kTemperature:
            return d.i8_TemperatureRecord;
        case Source::kRS485:
            if (a.line < 0 || a.line > 1 || a.slot < 0 || a.slot >= kMaxMetersPerLine)
                return kEmpty;
            return d.i8_RS485Record[a.line][a.slot];
        case Source::kRS232:
            if (a.slot < 0 || a.slot >= kMaxRS232Devices)
                return kEmpty;
            return d.i8_RS232Record[a.slot];
        case Source::kSNMP:
            if (a.slot < 1 || a.slot > kMaxSNMPDevices)
                return kEmpty;
            return d.i8_SNMPLine1Record[a.slot - 1];
        default:
            return kEmpty;
    }
}

// IMEINo goes in as a number when it is one, else as text: a missing or
// non-numeric IMEI must not make the row fail.
DbValue ImeiValue(const std::string& imei) {
    bool digits = !imei.empty() && imei.size() <= 18;
    for (char c : imei)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            digits = false;
    if (digits)
        return DbValue::Integer(strtoll(imei.c_str(), nullptr, 10));
    return DbValue::Text(imei);
}

const char* ConnectLogText(Source src) {
    switch (src) {
        case Source::kRS485:
            return "Can not connect database energymeter RS485";
        case Source::kRS232:
            return "Can not connect database energymeter RS232";
        case Source::kSNMP:
            return "Can not connect database energymeter SNMP";
        default:
            return nullptr;
    }
}

// Binds `values` to the parameters 1, 2, ... of a prepared statement.
void BindValues(gw::records::SqliteStatement* stmt, const std::vector<DbValue>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        const DbValue& v = values[i];
        const int idx = static_cast<int>(i + 1);
        switch (v.kind) {
            case DbValue::kText:
                stmt->BindText(idx, v.text);
                break;
            case DbValue::kInteger:
                stmt->BindInt(idx, v.integer);
                break;
            case DbValue::kReal:
                stmt->BindDouble(idx, v.real);
                break;
        }
    }
}

// Prepares, binds and steps one statement. True on SQLITE_DONE (or a row).
bool RunBound(const gw::records::SqliteConnection& db, const std::string& sql,
              const std::vector<DbValue>& values, std::string* error) {
    gw::records::SqliteStatement stmt;
    if (!stmt.Prepare(db, sql)) {
        *error = db.Error();
        return false;
    }
    BindValues(&stmt, values);
    const int rc = stmt.Step();
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (!ok)
        *error = db.Error();
    return ok;
}

// Where the values that come from the received record end in a packed row:
// everything before `record_end` except the ring number at `number_index`.
// The columns after it (modem details, read time stamp, end mark) are the
// collector's own at the time of the write.
struct PackedRowLayout {
    size_t number_index = 0;
    size_t record_end = 0;
    size_t request_id_index = 0;
};

bool PackRowValues(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args,
                   uint16_t record_number, std::vector<DbValue>* values, std::string* error,
                   PackedRowLayout* layout);

// One record written into its source's ring, step by step. Each step prints
// and logs its own lines and returns false when the record cannot be stored;
// Failed() then hands the ring number back when it was already taken.
//
// The DELETE of the replaced row and the INSERT of the new one commit
// together or not at all. SQLite may roll the whole transaction back itself
// when a statement fails (busy, I/O error, full disk, a trigger): a retried
// statement then opens the transaction again, and the INSERT repeats the
// DELETE first. No ring statement ever runs on its own, so a write that
// reports failure and hands its number back has stored nothing (a row kept
// under a handed-back number would share it with the next record, and that
// record's DELETE would remove both).
class RingWrite {
  public:
    RingWrite(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args)
        : s_(s),
          src_(src),
          args_(args),
          info_(SourceInfo(src)),
          dbc_(s->CorvaneDBConfig.src[src]),
          number_(s->CorvaneDBData.ui16_DBRecordNumber[src]) {
        rule_.tries = dbc_.ui16_MaxDatabaseAccessRetry;
        rule_.wait = dbc_.i32_DatabaseAccessWaitInterval;
        rule_.wait_in_ms = info_.polled;
        rule_.log = info_.polled;
    }

    // The steps in order; 0 when the row is stored, -1 otherwise.
    int Store() {
        if (!CheckRingHasSize())
            return Failed(false);
        if (info_.polled)
            printf("Insert Time Stamp Start: %s\n", NowStamp().c_str());
        if (!EnsureRecordNumberRead() || !OpenRing())
            return Failed(false);
        if (AlreadyStored())
            return NotStoredAgain();
        AdvanceRecordNumber();
        if (!PackRow() || !RowFitsDbPacket() || !CountRows() || !BeginRingTransaction() ||
            !DeleteReplacedRowWhenFull() || !InsertRowAndCommit())
            return Failed(true);
        return Stored();
    }

  private:
    // A ring without a size stores nothing.
    bool CheckRingHasSize() {
        if (!s_->b_RingDisabled[src_] && dbc_.ui16_MAXRecords != 0)
            return true;
        printf("The %s ring has no size (%sMaxRowsCount 0): record not stored\n", info_.name,
               info_.prefix);
        return false;
    }

    // The start-up read of the ring number failed (a busy or missing
    // database): read it now, before the number is used.
    // Numbering from 0 over rows that exist would give two rows one number,
    // so without the number the record is not stored.
    bool EnsureRecordNumberRead() {
        if (s_->b_RecordNumberRead[src_] || ReadLastSourceRecordID(s_, src_) == 0)
            return true;
        printf("The last %s record number can not be read: record not stored\n", info_.name);
        return false;
    }

    bool OpenRing() {
        return OpenCorvaneDb(&db_, src_, dbc_.i8_DatabaseName, ConnectLogText(src_));
    }

    // True when one of the ring's newest rows holds this very record: the
    // same values in every column the record fills. A check that cannot run
    // (a busy or missing table) lets the record be stored: a row stored twice
    // is better than a record lost.
    //
    // Every record pays for this check and a statement that names all the
    // compared columns costs more to prepare than the rest of the write; it
    // runs only when the newest rows hold the two values that tell records
    // apart best (the request id and the record's longest text, usually its
    // read time). A row that matches in every column matches in those two,
    // so the answer is the same.
    bool AlreadyStored() {
        std::vector<DbValue> row;
        std::string ignored;
        PackedRowLayout layout;
        if (!PackRowValues(s_, src_, args_, 0, &row, &ignored, &layout) ||
            row.size() != dbc_.i8_ColumnNames.size())
            return false;
        std::vector<size_t> compared;
        for (size_t i = 0; i < layout.record_end; ++i)
            if (i != layout.number_index)
                compared.push_back(i);
        const std::vector<size_t> telling = TellingColumns(row, layout);
        if (telling.size() < compared.size() && !NewestRowsMatch(row, telling))
            return false;
        return NewestRowsMatch(row, compared);
    }

    // The request id and the longest text among the record's own values.
    static std::vector<size_t> TellingColumns(const std::vector<DbValue>& row,
                                              const PackedRowLayout& layout) {
        std::vector<size_t> telling;
        if (layout.request_id_index < layout.record_end)
            telling.push_back(layout.request_id_index);
        size_t longest = layout.record_end;
        for (size_t i = layout.number_index + 1; i < layout.record_end; ++i)
            if (row[i].kind == DbValue::kText &&
                (longest == layout.record_end || row[i].text.size() > row[longest].text.size()))
                longest = i;
        if (longest < layout.record_end)
            telling.push_back(longest);
        return telling;
    }

    // True when a row among the newest kRedeliveryWindow holds row[i] in
    // column i for every i of `columns`.
    bool NewestRowsMatch(const std::vector<DbValue>& row, const std::vector<size_t>& columns) {
        const std::string& table = dbc_.i8_TableName;
        std::string sql = "SELECT 1 FROM " + table + " WHERE oid > (SELECT max(oid) FROM " + table +
                          ") - " + std::to_string(kRedeliveryWindow);
        std::vector<DbValue> values;
        for (size_t i : columns) {
            sql += " AND " + dbc_.i8_ColumnNames[i] + " = ?";
            values.push_back(row[i]);
        }
        sql += " LIMIT 1;";
        gw::records::SqliteStatement stmt;
        if (!stmt.Prepare(db_.Connection(), sql))
            return false;
        BindValues(&stmt, values);
        return stmt.Step() == SQLITE_ROW;
    }

    int NotStoredAgain() {
        db_.Close();
        printf("%s record already stored: not stored again\n", info_.name);
        return kRecordAlreadyStored;
    }

    // The new row takes the number after the last one; a ring number at or
    // past the ring size wraps to 1 (the size may have been lowered between
    // runs).
    void AdvanceRecordNumber() {
        printf("LAST RECORD ID READ FROM TABLE %d\n", number_);
        if (info_.polled)
            WriteLogMessage("LAST RECORD ID READ FROM TABLE %d", number_);
        number_ = number_ >= dbc_.ui16_MAXRecords ? 1 : static_cast<uint16_t>(number_ + 1);
        printf("INCREMENTED LAST RECORD ID READ FROM TABLE %d\n", number_);
    }

    // The column list and the values of the row, one value per column.
    bool PackRow() {
        columns_ = PackCorvaneDBColumnNames(*s_, src_);
        if (PackCorvaneDBWriteRecord(s_, src_, args_, number_, &values_, &error_) &&
            values_.size() == dbc_.i8_ColumnNames.size())
            return true;
        if (error_.empty())
            error_ = std::to_string(values_.size()) + " values for " +
                     std::to_string(dbc_.i8_ColumnNames.size()) + " columns";
        printf("can't insert record into table %s\nError message:%s\n", dbc_.i8_TableName.c_str(),
               error_.c_str());
        if (info_.polled)
            WriteLogMessage("can't insert record into table\n");
        printf("Fail to insert record with ID-%d :Error message: %s\n", number_, error_.c_str());
        return false;
    }

    // A row whose DbPacket would pass the forwarders' limit could never be
    // sent: stored, it would only be passed over. It is refused here, where
    // the record's source can still be told.
    bool RowFitsDbPacket() {
        size_t values = 0;
        size_t length = 0;
        bool value_too_long = false;
        const std::vector<std::string>& keys = DbPacketColumnKeys(src_);
        const CorvaneSrcDBParams& p = s_->CorvaneDBParams.src[src_];
        for (const std::string& key : keys) {
            const std::string column =
                key == "SiteID" || key == "SoftwareVer" ? key : p.Column(key);
            const std::string text = ColumnText(column);
            if (values++)
                ++length;
            length += text.size();
            value_too_long = value_too_long || text.size() > kMaxDbPacketValue;
        }
        if (length <= kMaxDbPacket && values <= kMaxDbPacketValues && !value_too_long)
            return true;
        printf(
            "%s record refused: its row makes a DbPacket of %zu characters, more than the %zu a "
            "DbPacket holds (or a value over %zu): not stored\n",
            info_.name, length, kMaxDbPacket, kMaxDbPacketValue);
        WriteLogMessage("%s record refused: its DbPacket of %zu characters exceeds %zu", info_.name,
                        length, kMaxDbPacket);
        return false;
    }

    // The text SQLite gives back for the value stored in `column` (empty
    // when the row does not set it).
    std::string ColumnText(const std::string& column) const {
        for (size_t i = 0; i < dbc_.i8_ColumnNames.size() && i < values_.size(); ++i) {
            if (strcasecmp(dbc_.i8_ColumnNames[i].c_str(), column.c_str()) != 0)
                continue;
            const DbValue& v = values_[i];
            if (v.kind == DbValue::kText)
                return v.text;
            if (v.kind == DbValue::kInteger)
                return std::to_string(v.integer);
            char buf[64];
            snprintf(buf, sizeof buf, "%.15g", v.real);
            std::string text = buf;
            if (text.find_first_of(".eni") == std::string::npos)
                text += ".0";
            return text;
        }
        return std::string();
    }

    // The rows in the table (32-bit count): a full ring replaces a row.
    bool CountRows() {
        int32_t count = 0;
        const std::string count_sql = "SELECT COUNT(*) FROM " + dbc_.i8_TableName;
        const bool ok = RunWithRetry(
            src_, rule_,
            [&](std::string* err) {
                count = 0;
                return db_.Connection().Exec(count_sql, err, gw::records::CountRecordsCallback,
                                             &count);
            },
            [&](const std::string& err) {
                printf("can not get total number of records from table '%s'\nError message:%s\n",
                       dbc_.i8_TableName.c_str(), err.c_str());
            },
            &error_);
        if (!ok) {
            printf("can not get total number of records from table '%s'\nError message: %s\n",
                   dbc_.i8_TableName.c_str(), error_.c_str());
            if (src_ == Source::kRS485)
                WriteLogMessage("can not get total number of records from RS485 table");
            return false;
        }
        printf("Total Records present in table %s = %d\n", dbc_.i8_TableName.c_str(), count);
        ring_full_ = count >= static_cast<int32_t>(dbc_.ui16_MAXRecords);
        return true;
    }

    bool BeginRingTransaction() {
        const bool ok = RunWithRetry(
            src_, StatementRule(), [&](std::string* err) { return Begin(err); },
            [&](const std::string& err) {
                printf("can't insert record into table %s\nError message:%s\n",
                       dbc_.i8_TableName.c_str(), err.c_str());
            },
            &error_);
        if (!ok)
            printf("Fail to insert record with ID-%d :Error message: %s\n", number_,
                   error_.c_str());
        return ok;
    }

    // A full ring gives up the row that holds the new record's number.
    bool DeleteReplacedRowWhenFull() {
        if (!ring_full_)
            return true;
        const bool ok = RunWithRetry(
            src_, StatementRule(),
            [&](std::string* err) {
                const bool done = Begin(err) && db_.Connection().Exec(DeleteSql(), err);
                if (!done)
                    SettleFailedAttempt(*err);
                return done;
            },
            [&](const std::string& err) {
                printf("can not delete a record from table %s\nError message:%s\n",
                       dbc_.i8_TableName.c_str(), err.c_str());
                if (info_.polled)
                    WriteLogMessage("can not delete a record from table");
            },
            &error_);
        if (!ok) {
            Rollback();
            fprintf(stderr, "Unable to delete a row from table '%s'\nError message:%s\n",
                    dbc_.i8_TableName.c_str(), error_.c_str());
            if (info_.polled)
                WriteLogMessage("Unable to delete a row from %s table", info_.name);
            return false;
        }
        printf("Deleted Record %d from table '%s'\n", number_, dbc_.i8_TableName.c_str());
        return true;
    }

    bool InsertRowAndCommit() {
        std::string places;
        for (size_t i = 0; i < values_.size(); ++i)
            places += i == 0 ? "?" : ",?";
        const std::string ins_sql =
            "INSERT INTO " + dbc_.i8_TableName + " (" + columns_ + ") VALUES (" + places + ");";
        bool ok = RunWithRetry(
            src_, StatementRule(),
            [&](std::string* err) {
                // A transaction that is gone took the DELETE with it: do it again.
                bool done = true;
                if (!db_.Connection().InTransaction())
                    done = Begin(err) && (!ring_full_ || db_.Connection().Exec(DeleteSql(), err));
                done = done && RunBound(db_.Connection(), ins_sql, values_, err);
                if (!done)
                    SettleFailedAttempt(*err);
                return done;
            },
            [&](const std::string& err) {
                printf("can't insert record into table %s\nError message:%s\n",
                       dbc_.i8_TableName.c_str(), err.c_str());
                if (info_.polled)
                    WriteLogMessage("can't insert record into table\n");
            },
            &error_);
        if (ok)
            ok = db_.Connection().Exec("COMMIT", &error_);
        if (!ok) {
            Rollback();
            printf("Fail to insert record with ID-%d :Error message: %s\n", number_,
                   error_.c_str());
        }
        return ok;
    }

    int Stored() {
        db_.Close();
        printf("Records Stored in table '%s' successfully\n", dbc_.i8_TableName.c_str());
        printf("Record - %d inserted successfully\n", number_);
        printf("Returning SUCCESS from function '%s'\n", info_.writer);
        if (info_.polled)
            printf("Insert Time Stamp Stop : %s\n", NowStamp().c_str());
        return 0;
    }

    // A failed write that took a ring number hands it back, so the next
    // record takes it again.
    int Failed(bool number_taken) {
        if (number_taken) {
            number_ = static_cast<uint16_t>(number_ - 1);
            printf("DECREMENTED RECORD NUMBER: %d\n", number_);
        }
        printf("Returning FAILURE from function '%s'\n", info_.writer);
        return -1;
    }

    // The retry rule of the transaction's statements.
    RetryRule StatementRule() const {
        RetryRule rule = rule_;
        rule.retry_line = "retry after waiting for an interval of '%d' seconds\n";
        return rule;
    }

    std::string DeleteSql() const {
        return "delete from " + dbc_.i8_TableName + " where " + dbc_.i8_RecordNumberColumn + " = " +
               std::to_string(number_) + ";";
    }

    bool Begin(std::string* err) {
        return db_.Connection().InTransaction() || db_.Connection().Exec("BEGIN IMMEDIATE", err);
    }

    void Rollback() {
        std::string ignored;
        if (db_.Connection().InTransaction())
            db_.Connection().Exec("ROLLBACK", &ignored);
    }

    // A missing table is made by the table-creation script between two
    // attempts; it needs the write lock, so the failed attempt gives it up.
    void SettleFailedAttempt(const std::string& err) {
        if (err.find("no such table") != std::string::npos)
            Rollback();
    }

    CorvaneMainStructure* s_;
    Source src_;
    const CorvaneWriteArgs& args_;
    const CorvaneSourceInfo& info_;
    const CorvaneSrcDBConfig& dbc_;
    uint16_t& number_;
    CorvaneDb db_;
    RetryRule rule_;
    std::string columns_;
    std::vector<DbValue> values_;
    std::string error_;
    bool ring_full_ = false;
};

int WriteSource(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args) {
    TRACE_START(kModule);
    RingWrite write(s, src, args);
    const int rc = write.Store();
    TRACE_END(kModule);
    return rc;
}

}  // namespace

std::string CorvaneReadTimeStamp(const CorvaneMainStructure& s) {
    char buf[32];
    if (s.CorvaneGenericConfig.ui16_CVDBReadTimeStampInSecSinceEpoch == 1)
        GetEpochTimeStamp(buf, sizeof buf);
    else
        GetTimeStamp(buf, sizeof buf);
    return buf;
}

std::string PackCorvaneDBColumnNames(const CorvaneMainStructure& s, Source src) {
    std::string joined;
    const auto& names = s.CorvaneDBConfig.src[src].i8_ColumnNames;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            joined += ",";
        joined += names[i];
    }
    printf("Concatenated Column String %s = %s\n", SourceInfo(src).name, joined.c_str());
    return joined;
}

bool PackCorvaneDBWriteRecord(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args,
                              uint16_t record_number, std::vector<DbValue>* values,
                              std::string* error) {
    PackedRowLayout layout;
    return PackRowValues(s, src, args, record_number, values, error, &layout);
}

namespace {

bool PackRowValues(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args,
                   uint16_t record_number, std::vector<DbValue>* values, std::string* error,
                   PackedRowLayout* layout) {
    const CorvaneSiteConfigT& site = s->CorvaneSiteConfig;
    CorvaneDBDataT& d = s->CorvaneDBData;
    if (src == Source::kDIO || src == Source::kRS485 || src == Source::kRS232) {
        d.i8_ReadTimeStamp[src].clear();
        d.i8_ReadTimeStamp[src] = CorvaneReadTimeStamp(*s);
    }
    std::vector<DbValue> record;
    if (!SplitRecordValues(RecordTextOf(*s, src, args), &record, error))
        return false;

    const bool site_enabled = site.i32_SiteIDEnable == 1;
    const bool device_enabled = site.i32_DeviceIDEnable == 1;
    const std::string& site_id =
        src == Source::kRS232 || src == Source::kSNMP ? args.site_id : site.i8_SiteID;
    const std::string& device_id =
        src == Source::kRS232 || src == Source::kSNMP ? args.device_id : site.i8_DeviceID;
    bool with_site = src == Source::kAIO || src == Source::kSNMP || site_enabled;
    bool with_device = src == Source::kAIO || src == Source::kDIO || src == Source::kTemperature ||
                       src == Source::kSNMP || device_enabled;

    values->clear();
    values->push_back(DbValue::Text(site.i8_OverallRecordstartmark));
    if (src == Source::kRS485)
        values->push_back(DbValue::Text(std::to_string(args.slot)));
    if (with_site)
        values->push_back(DbValue::Text(site_id));
    if (with_device)
        values->push_back(DbValue::Text(device_id));
    values->push_back(DbValue::Integer(src == Source::kRS232 ? 0 : static_cast<int>(args.kind)));
    layout->request_id_index = values->size();
    values->push_back(DbValue::Integer(args.request_id));
    values->push_back(DbValue::Text(s->CorvaneSoftwareVersion.i8_QovVer + "_" +
                                    s->CorvaneSoftwareVersion.i8_SoftwareVer));
    values->push_back(DbValue::Integer(99));
    layout->number_index = values->size();
    values->push_back(DbValue::Integer(record_number));
    values->insert(values->end(), record.begin(), record.end());
    layout->record_end = values->size();
    if (src == Source::kRS485) {
        values->push_back(DbValue::Text(d.i8_NetworkOperator));
        values->push_back(DbValue::Text(d.i8_NetworkMode));
        values->push_back(DbValue::Text(d.i8_SignalStrength));
        values->push_back(ImeiValue(site.i8_IMEINo));
    }
    values->push_back(DbValue::Text(d.i8_ReadTimeStamp[src]));
    values->push_back(DbValue::Text(site.i8_OverallRecordendmark));
    return true;
}

}  // namespace

int WriteAICVDBRecords(CorvaneMainStructure* s, int32_t request_id, CorvaneRecordKind kind) {
    CorvaneWriteArgs a;
    a.request_id = request_id;
    a.kind = kind;
    return WriteSource(s, Source::kAIO, a);
}

int WriteDIOCVDBRecords(CorvaneMainStructure* s, int32_t request_id, CorvaneRecordKind kind) {
    CorvaneWriteArgs a;
    a.request_id = request_id;
    a.kind = kind;
    return WriteSource(s, Source::kDIO, a);
}

int WriteTemperatureCVDBRecords(CorvaneMainStructure* s, int32_t request_id,
                                CorvaneRecordKind kind) {
    CorvaneWriteArgs a;
    a.request_id = request_id;
    a.kind = kind;
    return WriteSource(s, Source::kTemperature, a);
}

int WriteRS485CVDBRecords(CorvaneMainStructure* s, int line, int16_t meter_slot, int32_t request_id,
                          CorvaneRecordKind kind) {
    CorvaneWriteArgs a;
    a.line = line;
    a.slot = meter_slot;
    a.request_id = request_id;
    a.kind = kind;
    return WriteSource(s, Source::kRS485, a);
}

int WriteRS232CVDBRecords(CorvaneMainStructure* s, int line, int16_t meter_slot, int32_t request_id,
                          const std::string& site_id, const std::string& device_id) {
    CorvaneWriteArgs a;
    a.line = line;
    a.slot = meter_slot;
    a.request_id = request_id;
    a.site_id = site_id;
    a.device_id = device_id;
    return WriteSource(s, Source::kRS232, a);
}

int WriteSNMPCVDBRecords(CorvaneMainStructure* s, int line, int16_t device_index,
                         int32_t request_id, const std::string& site_id,
                         const std::string& device_id, CorvaneRecordKind kind) {
    CorvaneWriteArgs a;
    a.line = line;
    a.slot = device_index;
    a.request_id = request_id;
    a.site_id = site_id;
    a.device_id = device_id;
    a.kind = kind;
    return WriteSource(s, Source::kSNMP, a);
}
