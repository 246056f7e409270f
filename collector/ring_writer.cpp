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
#include "records/source_record.h"
#include "records/sqlite_ring.h"

namespace {

const char* kModule = "ring_writer.cpp";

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
// The count, the DELETE of the replaced row and the INSERT of the new one
// commit together or not at all (the ring of records/sqlite_ring.h), so a
// write that reports failure and hands its number back has stored nothing
// (a row kept under a handed-back number would share it with the next
// record, and that record's DELETE would remove both).
class RingWrite {
  public:
    RingWrite(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args,
              bool storage_failure_ends_write)
        : storage_failure_ends_write_(storage_failure_ends_write),
          s_(s),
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
            printf("Insert Time Stamp Start: %s\n", NowYearFirst().c_str());
        if (!EnsureRecordNumberRead()) {
            Failed(false);
            // A file that cannot be read now (another process holds it
            // locked) takes the record later.
            return gw::records::RingFailureIsStorage(failure_code_) ? kRecordNotWritten : -1;
        }
        if (!OpenRing())
            return Failed(false);
        if (AlreadyStored())
            return NotStoredAgain();
        AdvanceRecordNumber();
        if (!PackRow() || !RowFitsDbPacket())
            return Failed(true);
        if (!StoreInRing()) {
            Failed(true);
            // The database file could not take the row (a full disk, a lock
            // held too long): the record is sound and goes in later.
            return gw::records::RingFailureIsStorage(failure_code_) ? kRecordNotWritten : -1;
        }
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
        if (s_->b_RecordNumberRead[src_] ||
            ReadLastSourceRecordID(s_, src_, &failure_code_, storage_failure_ends_write_) == 0)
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
        number_ = gw::records::NextRingNumber(number_, dbc_.ui16_MAXRecords);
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

    // Counts the rows, deletes the row the new one replaces when the ring is
    // full and inserts the new row, in one transaction; each step prints
    // and logs its own lines (RingReport).
    bool StoreInRing() {
        gw::records::SqliteRing ring;
        ring.table = dbc_.i8_TableName;
        ring.number_column = dbc_.i8_RecordNumberColumn;
        ring.size = dbc_.ui16_MAXRecords;
        ring.tries = rule_.tries;
        ring.storage_failure_ends_write = storage_failure_ends_write_;
        std::string places;
        for (size_t i = 0; i < values_.size(); ++i)
            places += i == 0 ? "?" : ",?";
        gw::records::RingRow row;
        row.number = number_;
        row.insert_sql =
            "INSERT INTO " + dbc_.i8_TableName + " (" + columns_ + ") VALUES (" + places + ");";
        row.bind = [this](gw::records::SqliteStatement* insert) {
            BindValues(insert, values_);
            return true;
        };
        RingReport report(this);
        return gw::records::WriteRingRow(db_.Connection(), ring, row, &report, &error_,
                                         &failure_code_);
    }

    // The lines of each ring step, as the collector has always printed and
    // logged them.
    class RingReport : public gw::records::RingWriteReport {
      public:
        explicit RingReport(const RingWrite* w) : w_(*w), table_(w->dbc_.i8_TableName.c_str()) {}

        void Counted(int32_t rows) override {
            printf("Total Records present in table %s = %d\n", table_, rows);
        }
        void Deleted() override {
            printf("Deleted Record %d from table '%s'\n", w_.number_, table_);
        }
        void AttemptFailed(gw::records::RingStep step, const std::string& err) override {
            switch (step) {
                case gw::records::RingStep::kCount:
                    printf(
                        "can not get total number of records from table '%s'\nError message:%s\n",
                        table_, err.c_str());
                    return;
                case gw::records::RingStep::kDelete:
                    printf("can not delete a record from table %s\nError message:%s\n", table_,
                           err.c_str());
                    if (w_.info_.polled)
                        WriteLogMessage("can not delete a record from table");
                    return;
                case gw::records::RingStep::kInsert:
                    printf("can't insert record into table %s\nError message:%s\n", table_,
                           err.c_str());
                    if (w_.info_.polled)
                        WriteLogMessage("can't insert record into table\n");
                    return;
            }
        }
        void BeforeRetry(gw::records::RingStep step, const std::string& err) override {
            PauseBeforeRetry(w_.src_,
                             step == gw::records::RingStep::kCount ? w_.rule_ : w_.StatementRule(),
                             err);
        }
        void Failed(gw::records::RingStep step, const std::string& err) override {
            switch (step) {
                case gw::records::RingStep::kCount:
                    printf(
                        "can not get total number of records from table '%s'\nError message: %s\n",
                        table_, err.c_str());
                    if (w_.src_ == Source::kRS485)
                        WriteLogMessage("can not get total number of records from RS485 table");
                    return;
                case gw::records::RingStep::kDelete:
                    fprintf(stderr, "Unable to delete a row from table '%s'\nError message:%s\n",
                            table_, err.c_str());
                    if (w_.info_.polled)
                        WriteLogMessage("Unable to delete a row from %s table", w_.info_.name);
                    return;
                case gw::records::RingStep::kInsert:
                    printf("Fail to insert record with ID-%d :Error message: %s\n", w_.number_,
                           err.c_str());
                    return;
            }
        }

      private:
        const RingWrite& w_;
        const char* table_;
    };

    int Stored() {
        db_.Close();
        printf("Records Stored in table '%s' successfully\n", dbc_.i8_TableName.c_str());
        printf("Record - %d inserted successfully\n", number_);
        printf("Returning SUCCESS from function '%s'\n", info_.writer);
        if (info_.polled)
            printf("Insert Time Stamp Stop : %s\n", NowYearFirst().c_str());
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

    bool storage_failure_ends_write_;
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
    int failure_code_ = SQLITE_OK;
};

}  // namespace

int WriteCorvaneRecord(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args,
                       bool storage_failure_ends_write) {
    TRACE_START(kModule);
    RingWrite write(s, src, args, storage_failure_ends_write);
    const int rc = write.Store();
    TRACE_END(kModule);
    return rc;
}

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
    const CorvaneDBDataT& d = s->CorvaneDBData;
    gw::records::StoredRecord stored;
    if (!gw::records::ReadStoredRecord(src, args.text, &stored, error))
        return false;
    // The row's transmit status and time are the collector's own: a new row
    // is unsent, whatever the record says.
    std::vector<DbValue>& record = stored.values;
    record[stored.tx_status] = DbValue::Integer(s->CorvaneDBParams.src[src].ui16_TxStatus);
    record[stored.tx_time] = DbValue::Text(gw::records::UnsentTxTime(src));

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
    values->push_back(DbValue::Text(args.read_time));
    values->push_back(DbValue::Text(site.i8_OverallRecordendmark));
    return true;
}

}  // namespace
