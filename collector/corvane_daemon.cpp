#include "collector/corvane_daemon.h"

#include <pthread.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#include "collector/collector_config.h"
#include "collector/corvane_mqtt.h"
#include "collector/corvane_types.h"
#include "collector/db_access.h"
#include "collector/send_thread.h"
#include "common/daemon_kit.h"
#include "common/log.h"
#include "common/run_command.h"
#include "common/time_utils.h"
#include "common/trace.h"

namespace {

const char* kModule = "corvane_daemon.cpp";
pthread_t g_send_thread;
bool g_send_thread_started = false;

void ReadLastRecordNumbers(CorvaneMainStructure* s) {
    for (int i = 0; i < kSourceCount; ++i) {
        const Source src = static_cast<Source>(i);
        if (SourceEnabled(*s, src))
            ReadLastSourceRecordID(s, src);
    }
}

}  // namespace

void CorvaneMainLoopPass() {
    CorvaneMainStructure& s = gCorvaneMainStructure;
    if (s.CorvaneGenericConfig.ui16_CustomerDataBaseReadWriteUpdateEnable != 0)
        return;
    // The polled sources are visited on every pass.
    for (Source src : {Source::kRS232, Source::kRS485, Source::kSNMP}) {
        if (!SourceEnabled(s, src))
            continue;
        SourceSendState& st = SendStateOf(src);
        st.NoRecords = 0;
        st.Due = 1;
    }
    if (SourceEnabled(s, Source::kAIO))
        SetAIDBRetryFlag();
    if (SourceEnabled(s, Source::kDIO))
        SetDIDBRetryFlag();
    if (SourceEnabled(s, Source::kTemperature))
        SetTemperatureDBRetryFlag();
    if (SourceEnabled(s, Source::kRS232))
        SetRS232DBRetryFlag();
    if (SourceEnabled(s, Source::kRS485))
        SetRS485DBRetryFlag();
    if (SourceEnabled(s, Source::kSNMP))
        SetSNMPDBRetryFlag();
}

int Corvane_Publish_Handler() {
    TRACE_START(kModule);
    CorvaneMainStructure& s = gCorvaneMainStructure;
    // The ring numbers are known before any record can arrive, so no early
    // record is numbered 1 and overwrites a row out of age order.
    ReadLastRecordNumbers(&s);

    if (Mosquitto_Initialization(&gCorvaneMqttClient) != 0) {
        printf("Failure: Mosquitto_Initialization, So returning from Main thread\n");
        TRACE_END(kModule);
        return 0;
    }
    printf("Sucesss: Mosquitto_Initialization\n");
    printf("Sucesss: Mosquitto_Initialization\n");
    printf("cfg.status : %d\n", gCorvaneMqttClient.status.load());
    printf("cfg.quiet : %d\n", gCorvaneMqttClient.quiet ? 1 : 0);
    const uint16_t pause = s.CorvaneGenericConfig.ui16_MainWhileLoopSleepInterval;
    SleepInMilliSecond(pause);

    printf("############### creating thread#####################\n");
    if (!g_send_thread_started) {
        int rc = pthread_create(&g_send_thread, nullptr, SendRecordsThread, nullptr);
        if (rc != 0) {
            printf("Failure: creating the send thread: %s\n", strerror(rc));
            WriteLogMessage("Failure: creating the send thread: %s", strerror(rc));
            TRACE_END(kModule);
            return 1;
        }
        g_send_thread_started = true;
    }

    for (;;) {
        if (pause != 0)
            SleepInMilliSecond(pause, true);
        CorvaneMainLoopPass();
    }
}

int CorvaneMain(int argc, char** argv) {
    // Every record opens its database, prepares its statements and closes it
    // again; SQLite's allocation statistics would take a process-wide lock on
    // each of the thousands of allocations that costs, and nothing reads them.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    DaemonFace face =
        BannerFace({"/tmp/Log/CorvaneApp", "/tmp/Log/CorvaneApp/CorvaneLog.txt", "", "/tmp/Corvane",
                    "Corvane", "Corvane", "Corvane: Failed to handle SIGBUS", WriteLogLine});
    face.error_status = 1;
    // The collector's log file is created at start, and not rotated.
    face.prepare = [] {
        MakeDirectories("/tmp/Log/CorvaneApp");
        InitLogFile("/tmp/Log/CorvaneApp/CorvaneLog.txt");
    };
    face.run = [] {
        Initialize_GlobalVariables();
        ReadConfig(&gCorvaneMainStructure);
        CheckCorvaneConfig(&gCorvaneMainStructure);
        CreateCorvaneDataBases(&gCorvaneMainStructure);
        return Corvane_Publish_Handler();
    };
    return RunDaemonFace(face, argc, argv);
}
