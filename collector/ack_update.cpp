#include "collector/ack_update.h"

#include <cstdio>
#include <ctime>
#include <set>
#include <string>

#include "collector/ack_pin.h"
#include "collector/db_access.h"
#include "collector/record_backlog.h"
#include "collector/source_info.h"
#include "common/file_utils.h"
#include "common/log.h"
#include "common/mqtt_helpers.h"
#include "common/time_utils.h"
#include "common/trace.h"
#include "common/visible_text.h"
#include "records/send_status.h"
#include "records/sqlite_ring.h"

namespace {

const char* kModule = "ack_update.cpp";

std::mutex g_send_mutex[kSourceCount];

// Record numbers of each source that a forwarder acknowledged with status 0
// since the row was last published; guarded by the source's send mutex.
// Both forwarders answer every row on the same topic, so a 255 from one of
// them must not hide that the other did not deliver the row.
std::set<int32_t> g_refused[kSourceCount];

// Control-file keys of the columns the UPDATE names.
struct UpdateKeys {
    const char* status;
    const char* status_time;
    const char* record_id;
    const char* write_time;
};

const UpdateKeys kUpdateKeys[kSourceCount] = {
    {"AITxStatusColumn", "AITxStatusTimeColumn", "AIRecordIDColumn",
     "AIRecordWriteTimestampColumn"},
    {"DITxStatusColumn", "DITxStatusTimeColumn", "DIRecordIDColumn", "DIRecordWriteTimeColumn"},
    {"TemperatureTxStatusColumn", "TemperatureTxStatusTimeColumn", "TemperatureRecordIDColumn",
     "TemperatureRecordWriteTimeColumn"},
    {"EMeterRS485TxStatusColumn", "EMeterRS485TxStatusTimeColumn", "EMeterRS485RecordIDColumn",
     "EMeterRS485RecordWriteTimestampColumn"},
    {"EMeterRS232TxStatusColumn", "EMeterRS232TxStatusTimeColumn", "EMeterRS232RecordIDColumn",
     "EMeterRS232RecordWriteTimestampColumn"},
    {"SNMPTxStatusColumn", "SNMPTxStatusTimeColumn", "SNMPRecordIDColumn",
     "SNMPRecordWriteTimestampColumn"},
};

const char* ReleaseLine(Source src) {
    switch (src) {
        case Source::kAIO:
            return "setting in data sent, CloudConnectSendFlags.gui8_SendCVDBRecordFlags[AIO] = "
                   "%d\n";
        case Source::kDIO:
            return "setting in data sent, CloudConnectSendFlags.gui8_SendCVDBRecordFlags[DIO] = "
                   "%d\n";
        case Source::kTemperature:
            return "setting in data sent, "
                   "CloudConnectSendFlags.gui8_SendCVDBRecordFlags[TEMPERATURE] = "
                   "%d\n";
        case Source::kRS485:
            return "setting in data sent, CloudConnectSendFlags.gui8_RS485SendCVDBRecordFlags = "
                   "%d\n";
        case Source::kRS232:
            return "setting in data sent, CloudConnectSendFlags.gui8_RS232SendCVDBRecordFlags = "
                   "%d\n";
        default:
            return "setting in data sent, CloudConnectSendFlags.gui8_SNMPSendCVDBRecordFlags = "
                   "%d\n";
    }
}

// The lines and the release that follow the row's update (rc: 0 updated,
// -1 not). An acknowledgement for the row the source published last
// releases it.
void FinishStatusUpdate(Source src, const CorvaneSrcDBUpdate& u, int rc) {
    const CorvaneSourceInfo& info = SourceInfo(src);
    if (rc != 0) {
        printf("Failure: %s, record not updated, RecordNumber=%d, TxStatus and TxTimestamp\n",
               info.update, u.i32_RecordNum);
        return;
    }
    printf("Success: %s, record updated, RecordNumber = %d, TxStatus and TxTimestamp \n",
           info.update, u.i32_RecordNum);

    SourceSendState& st = SendStateOf(src);
    std::lock_guard<std::mutex> lock(g_send_mutex[src]);
    int32_t last = st.LastSentNum.load();
    if ((last == u.i32_RecordNum && st.Retry.load() == 0) || last == 0) {
        st.Released = 1;
        st.NoRecords = 0;
        st.Due = 1;
        printf(ReleaseLine(src), st.Due.load());
        st.FlagSetTime = MonotonicNanoseconds();
    }
}

}  // namespace

std::mutex& SourceSendMutex(Source src) {
    return g_send_mutex[src];
}

void ForgetRefusals(Source src, int32_t record_number) {
    g_refused[src].erase(record_number);
}

double MonotonicNanoseconds() {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0.0;
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

int UpdateSourceDBRecord(CorvaneMainStructure* s, Source src, bool first_try) {
    TRACE_START(kModule);
    const CorvaneSourceInfo& info = SourceInfo(src);
    const CorvaneSrcDBConfig& dbc = s->CorvaneDBConfig.src[src];
    const CorvaneSrcDBParams& p = s->CorvaneDBParams.src[src];
    const CorvaneSrcDBUpdate& u = s->CorvaneDBUpdate.src[src];
    const UpdateKeys& k = kUpdateKeys[src];

    printf("status to be updated->%d<-\n", u.i32_TxStatus);
    CorvaneDb db;
    if (!db.Open(dbc.i8_DatabaseName)) {
        fprintf(stderr, "Can't Connect database '%s'\nError message: %s\n",
                dbc.i8_DatabaseName.c_str(), db.Error().c_str());
        printf("Exiting Context\n");
        TRACE_END(kModule);
        return -1;
    }
    printf("Connection to Database '%s' successfully\n", dbc.i8_DatabaseName.c_str());

    const std::string sql = "UPDATE " + p.i8_TableName + " SET " + p.Column(k.status) + " = ?, " +
                            p.Column(k.status_time) + " = ? WHERE " + p.Column(k.record_id) +
                            " = ? AND " + p.Column(k.write_time) + " = ?;";
    printf("Prepared Query for Updating record number : %s\n", sql.c_str());
    if (info.polled)
        WriteLogMessage("Prepared Query for Updating record number : %s", sql.c_str());

    int changed = 0;
    int failure_code = SQLITE_OK;  // SQLite's code of the last failed attempt
    RetryRule rule;
    rule.tries = p.i16_MaxReadTry;
    rule.wait = info.polled ? dbc.i32_DatabaseAccessWaitInterval : 0;
    rule.wait_in_ms = true;
    rule.retry_line = "retry updating after waiting for an interval of '%d' milliseconds\n";
    if (first_try)
        rule.give_up = [&] { return gw::records::RingFailureIsStorage(failure_code); };
    std::string error;
    bool ok = RunWithRetry(
        src, rule,
        [&](std::string* err) {
            gw::records::SqliteStatement update;
            if (!update.Prepare(db.Connection(), sql)) {
                *err = db.Error();
                failure_code = sqlite3_extended_errcode(db.Connection().Handle());
                return false;
            }
            update.BindInt(1, u.i32_TxStatus);
            update.BindText(2, u.i8_TxTimeStamp);
            update.BindInt(3, u.i32_RecordNum);
            update.BindText(4, u.i8_RecordReadTimeStamp);
            if (update.Step() != SQLITE_DONE) {
                *err = db.Error();
                failure_code = sqlite3_extended_errcode(db.Connection().Handle());
                return false;
            }
            changed = db.Connection().Changes();
            return true;
        },
        [&](const std::string& err) {
            printf("can't update record from table %s\nError message:%s\n", p.i8_TableName.c_str(),
                   err.c_str());
            if (info.polled)
                WriteLogMessage("can't update record from table %s Error message:%s",
                                p.i8_TableName.c_str(), err.c_str());
        },
        &error);
    db.Close();
    if (!ok) {
        printf("can't update record from table %s\nError message:%s\n", p.i8_TableName.c_str(),
               error.c_str());
        if (info.polled)
            WriteLogMessage("can't update record from table %s Error message:%s",
                            p.i8_TableName.c_str(), error.c_str());
        TRACE_END(kModule);
        // A file that could not take the change (full, failing, locked) is
        // tried again later; the status is not lost.
        return gw::records::RingFailureIsStorage(failure_code) ? kRecordNotWritten : -1;
    }
    if (changed == 0)
        printf("No row of table %s has record number %d and read time '%s': no row updated\n",
               p.i8_TableName.c_str(), u.i32_RecordNum,
               gw::VisibleText(u.i8_RecordReadTimeStamp).c_str());
    printf("Updating Record %d to table %s is successfull\n", u.i32_RecordNum,
           p.i8_TableName.c_str());
    TRACE_END(kModule);
    return 0;
}

void HandleSendStatusAcknowledgement(CorvaneMainStructure* s, Source src, const char* payload,
                                     size_t len) {
    const CorvaneSourceInfo& info = SourceInfo(src);
    // The pin only drives an output: it is written on the pin worker, while
    // the row below is updated before the callback returns.
    if (src == Source::kRS485)
        QueueAcknowledgementPin();
    // The HTTP forwarder sends the terminating NUL, the MQTT forwarder does not.
    const std::string text = PayloadText(payload, len);
    printf("parsed payload = |%s|\n", gw::VisibleText(text, kShownPayloadChars).c_str());
    gw::records::SendStatus ack;
    std::string why;
    if (!gw::records::ReadSendStatus(text, &ack, &why)) {
        printf("Acknowledgement for the %s database refused (%s): ignored\n", info.name,
               gw::VisibleText(why, kShownPayloadChars).c_str());
        return;
    }

    CorvaneSrcDBUpdate& u = s->CorvaneDBUpdate.src[src];
    u = CorvaneSrcDBUpdate();
    u.i8_RecordReadTimeStamp = ack.read_time;
    u.i32_RecordNum = ack.record_number;
    u.i32_TxStatus = ack.status;
    u.i8_TxTimeStamp = ack.sent_time;
    {
        std::lock_guard<std::mutex> lock(SourceSendMutex(src));
        if (u.i32_TxStatus == 0) {
            g_refused[src].insert(u.i32_RecordNum);
        } else if (g_refused[src].count(u.i32_RecordNum) != 0) {
            printf(
                "%s record %d stays unsent: a forwarder did not deliver it since it was last "
                "published\n",
                info.name, u.i32_RecordNum);
            u.i32_TxStatus = 0;
        }
    }

    // The row is updated before the callback returns; when its file cannot
    // take the change now, the update is kept and applied in order with the
    // ring's other kept work, and the source is released then. A kept update
    // of the same row (the other forwarder's answer, the answers to the row
    // sent again) gives its place to this one: the row is named by the
    // record number and the time the UPDATE matches it by.
    const CorvaneSrcDBUpdate update = u;
    ApplyOrKeepRingWork(
        s, src, "acknowledgement",
        [update, src](CorvaneMainStructure* state, bool first_try) {
            state->CorvaneDBUpdate.src[src] = update;
            return UpdateSourceDBRecord(state, src, first_try);
        },
        [update, src](int rc) { FinishStatusUpdate(src, update, rc); },
        std::to_string(update.i32_RecordNum) + '\n' + update.i8_RecordReadTimeStamp);
}
