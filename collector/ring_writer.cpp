#include "collector/ring_writer.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "collector/db_access.h"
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

// Prepares, binds and steps one statement. True on SQLITE_DONE.
bool RunBound(sqlite3* db, const std::string& sql, const std::vector<DbValue>& values,
              std::string* error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const DbValue& v = values[i];
        int idx = static_cast<int>(i + 1);
        switch (v.kind) {
            case DbValue::kText:
                sqlite3_bind_text(stmt, idx, v.text.c_str(), static_cast<int>(v.text.size()),
                                  SQLITE_TRANSIENT);
                break;
            case DbValue::kInteger:
                sqlite3_bind_int64(stmt, idx, v.integer);
                break;
            case DbValue::kReal:
                sqlite3_bind_double(stmt, idx, v.real);
                break;
        }
    }
    int rc = sqlite3_step(stmt);
    bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (!ok)
        *error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return ok;
}

bool Exec(sqlite3* db, const std::string& sql, std::string* error) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc == SQLITE_OK)
        return true;
    *error = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    return false;
}

int WriteSource(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args) {
    TRACE_START(kModule);
    const CorvaneSourceInfo& info = SourceInfo(src);
    const CorvaneSrcDBConfig& dbc = s->CorvaneDBConfig.src[src];
    uint16_t& number = s->CorvaneDBData.ui16_DBRecordNumber[src];
    auto fail = [&](bool number_advanced) {
        if (number_advanced) {
            number = static_cast<uint16_t>(number - 1);
            printf("DECREMENTED RECORD NUMBER: %d\n", number);
        }
        printf("Returning FAILURE from function '%s'\n", info.writer);
        TRACE_END(kModule);
        return -1;
    };

    if (s->b_RingDisabled[src] || dbc.ui16_MAXRecords == 0) {
        printf("The %s ring has no size (%sMaxRowsCount 0): record not stored\n", info.name,
               info.prefix);
        return fail(false);
    }
    if (info.polled)
        printf("Insert Time Stamp Start: %s\n", NowStamp().c_str());

    // The start-up read of the ring number failed (a busy or missing
    // database): read it now, before the number is used.
    // Numbering from 0 over rows that exist would give two rows one number,
    // so without the number the record is not stored.
    if (!s->b_RecordNumberRead[src] && ReadLastSourceRecordID(s, src) != 0) {
        printf("The last %s record number can not be read: record not stored\n", info.name);
        return fail(false);
    }

    CorvaneDb db;
    if (!OpenCorvaneDb(&db, src, dbc.i8_DatabaseName, ConnectLogText(src)))
        return fail(false);

    printf("LAST RECORD ID READ FROM TABLE %d\n", number);
    if (info.polled)
        WriteLogMessage("LAST RECORD ID READ FROM TABLE %d", number);
    // A ring number at or past the ring size wraps to 1 (the size may have been
    // lowered between runs).
    number = number >= dbc.ui16_MAXRecords ? 1 : static_cast<uint16_t>(number + 1);
    printf("INCREMENTED LAST RECORD ID READ FROM TABLE %d\n", number);

    std::string columns = PackCorvaneDBColumnNames(*s, src);
    std::vector<DbValue> values;
    std::string error;
    if (!PackCorvaneDBWriteRecord(s, src, args, number, &values, &error) ||
        values.size() != dbc.i8_ColumnNames.size()) {
        if (error.empty())
            error = std::to_string(values.size()) + " values for " +
                    std::to_string(dbc.i8_ColumnNames.size()) + " columns";
        printf("can't insert record into table %s\nError message:%s\n", dbc.i8_TableName.c_str(),
               error.c_str());
        if (info.polled)
            WriteLogMessage("can't insert record into table\n");
        printf("Fail to insert record with ID-%d :Error message: %s\n", number, error.c_str());
        return fail(true);
    }

    RetryRule rule;
    rule.tries = dbc.ui16_MaxDatabaseAccessRetry;
    rule.wait = dbc.i32_DatabaseAccessWaitInterval;
    rule.wait_in_ms = info.polled;
    rule.log = info.polled;

    // Row count (32-bit).
    int32_t count = 0;
    const std::string count_sql = "SELECT COUNT(*) FROM " + dbc.i8_TableName;
    bool ok = RunWithRetry(
        src, rule,
        [&](std::string* err) {
            char* e = nullptr;
            count = 0;
            int rc = sqlite3_exec(db.Handle(), count_sql.c_str(), CountRecordsCallback, &count, &e);
            if (rc == SQLITE_OK)
                return true;
            *err = e ? e : db.Error();
            sqlite3_free(e);
            return false;
        },
        [&](const std::string& err) {
            printf("can not get total number of records from table '%s'\nError message:%s\n",
                   dbc.i8_TableName.c_str(), err.c_str());
        },
        &error);
    if (!ok) {
        printf("can not get total number of records from table '%s'\nError message: %s\n",
               dbc.i8_TableName.c_str(), error.c_str());
        if (src == Source::kRS485)
            WriteLogMessage("can not get total number of records from RS485 table");
        return fail(true);
    }
    printf("Total Records present in table %s = %d\n", dbc.i8_TableName.c_str(), count);

    // The DELETE of the replaced row and the INSERT of the new one commit
    // together or not at all. SQLite may roll the whole transaction back
    // itself when a statement fails (busy, I/O error, full disk, a trigger): a
    // retried statement then opens the transaction again, and the INSERT
    // repeats the DELETE first. No ring statement ever runs on its own, so a
    // write that reports failure and hands its number back has stored nothing
    // (a row kept under a handed-back number would share it with the next
    // record, and that record's DELETE would remove both).
    sqlite3* h = db.Handle();
    const bool replaces = count >= static_cast<int32_t>(dbc.ui16_MAXRecords);
    const std::string del_sql = "delete from " + dbc.i8_TableName + " where " +
                                dbc.i8_RecordNumberColumn + " = " + std::to_string(number) + ";";
    auto in_transaction = [&]() { return sqlite3_get_autocommit(h) == 0; };
    auto rollback = [&]() {
        std::string ignored;
        if (in_transaction())
            Exec(h, "ROLLBACK", &ignored);
    };
    // A missing table is made by the table-creation script between two
    // attempts; it needs the write lock, so the failed attempt gives it up.
    auto settle_failed_attempt = [&](const std::string& err) {
        if (err.find("no such table") != std::string::npos)
            rollback();
    };
    auto begin = [&](std::string* err) {
        return in_transaction() || Exec(h, "BEGIN IMMEDIATE", err);
    };

    RetryRule brule = rule;
    brule.retry_line = "retry after waiting for an interval of '%d' seconds\n";
    ok = RunWithRetry(
        src, brule, begin,
        [&](const std::string& err) {
            printf("can't insert record into table %s\nError message:%s\n",
                   dbc.i8_TableName.c_str(), err.c_str());
        },
        &error);
    if (!ok) {
        printf("Fail to insert record with ID-%d :Error message: %s\n", number, error.c_str());
        return fail(true);
    }

    if (replaces) {
        RetryRule drule = rule;
        drule.retry_line = "retry after waiting for an interval of '%d' seconds\n";
        ok = RunWithRetry(
            src, drule,
            [&](std::string* err) {
                bool done = begin(err) && Exec(h, del_sql, err);
                if (!done)
                    settle_failed_attempt(*err);
                return done;
            },
            [&](const std::string& err) {
                printf("can not delete a record from table %s\nError message:%s\n",
                       dbc.i8_TableName.c_str(), err.c_str());
                if (info.polled)
                    WriteLogMessage("can not delete a record from table");
            },
            &error);
        if (!ok) {
            rollback();
            fprintf(stderr, "Unable to delete a row from table '%s'\nError message:%s\n",
                    dbc.i8_TableName.c_str(), error.c_str());
            if (info.polled)
                WriteLogMessage("Unable to delete a row from %s table", info.name);
            return fail(true);
        }
        printf("Deleted Record %d from table '%s'\n", number, dbc.i8_TableName.c_str());
    }

    std::string places;
    for (size_t i = 0; i < values.size(); ++i)
        places += i == 0 ? "?" : ",?";
    const std::string ins_sql =
        "INSERT INTO " + dbc.i8_TableName + " (" + columns + ") VALUES (" + places + ");";
    RetryRule irule = rule;
    irule.retry_line = "retry after waiting for an interval of '%d' seconds\n";
    ok = RunWithRetry(
        src, irule,
        [&](std::string* err) {
            // A transaction that is gone took the DELETE with it: do it again.
            bool done = true;
            if (!in_transaction())
                done = begin(err) && (!replaces || Exec(h, del_sql, err));
            done = done && RunBound(h, ins_sql, values, err);
            if (!done)
                settle_failed_attempt(*err);
            return done;
        },
        [&](const std::string& err) {
            printf("can't insert record into table %s\nError message:%s\n",
                   dbc.i8_TableName.c_str(), err.c_str());
            if (info.polled)
                WriteLogMessage("can't insert record into table\n");
        },
        &error);
    if (ok)
        ok = Exec(h, "COMMIT", &error);
    if (!ok) {
        rollback();
        printf("Fail to insert record with ID-%d :Error message: %s\n", number, error.c_str());
        return fail(true);
    }
    db.Close();
    printf("Records Stored in table '%s' successfully\n", dbc.i8_TableName.c_str());
    printf("Record - %d inserted successfully\n", number);
    printf("Returning SUCCESS from function '%s'\n", info.writer);
    if (info.polled)
        printf("Insert Time Stamp Stop : %s\n", NowStamp().c_str());
    TRACE_END(kModule);
    return 0;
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
    values->push_back(DbValue::Integer(args.request_id));
    values->push_back(DbValue::Text(s->CorvaneSoftwareVersion.i8_QovVer + "_" +
                                    s->CorvaneSoftwareVersion.i8_SoftwareVer));
    values->push_back(DbValue::Integer(99));
    values->push_back(DbValue::Integer(record_number));
    values->insert(values->end(), record.begin(), record.end());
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
