// The collector as it runs on the board, for the fuzz targets that hand it
// messages: the shipped configuration in a scratch root (every source enabled,
// both RS485 lines, rings of 8 rows so that full rings replace rows), read by
// the collector's own start-up steps, with its six databases made by the
// table-creation script and the ring numbers read from them. Nothing runs but
// the message handling: no broker, no send thread.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "collector/collector_config.h"
#include "collector/corvane_types.h"
#include "collector/db_access.h"
#include "tests/fuzz/fuzz_root.h"
#include "tests/support/board_paths.h"

namespace gwfuzz {

constexpr int kFuzzRingRows = 8;

inline CorvaneMainStructure* StartCollector(const char* target) {
    MakeScratchRoot(target);
    const std::string config = "/root/CorvaneAppComponent/etc/Config/";
    for (const auto& ring : gwtest::board::kRingSizeKeys) {
        SetValue(config + ring[0], ring[1], std::to_string(kFuzzRingRows));
    }
    SetValue("/root/SourceAppComponent/etc/Config/DataSourcesConfig.cfg",
             "EMeterRS485Line2DataSourceEnable", "1");
    const std::string tmp = ScratchRootPath() + "/tmp";
    if (std::system(("mkdir -p '" + tmp + "' '" + ScratchRootPath() + "/sys/class/gpio/gpio42' '" +
                     ScratchRootPath() + "/velm/disk/AppData/K718'")
                        .c_str()) != 0) {
        std::abort();
    }
    std::ofstream(tmp + "/ModemAnalytics.txt") << "Operator A,LTE,-71,-95,12,3\n";

    CorvaneMainStructure* s = &gCorvaneMainStructure;
    Initialize_GlobalVariables();
    ReadConfig(s);
    CheckCorvaneConfig(s);
    CreateCorvaneDataBases(s);
    for (int i = 0; i < kSourceCount; ++i) {
        const Source src = static_cast<Source>(i);
        if (!SourceEnabled(*s, src) || s->b_RingDisabled[i]) {
            std::fprintf(stderr, "fuzz: the collector's %s ring is not in use\n",
                         GetDataSourceName(src));
            std::abort();
        }
        ReadLastSourceRecordID(s, src);
    }
    return s;
}

// Each ring holds at most its size in rows, each record number once, and the
// database is sound.
inline void CheckRings(const CorvaneMainStructure& s) {
    for (int i = 0; i < kSourceCount; ++i) {
        const CorvaneSrcDBConfig& dbc = s.CorvaneDBConfig.src[i];
        const std::string path = ScratchRootPath() + dbc.i8_DatabaseName;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "fuzz: cannot open %s\n", path.c_str());
            std::abort();
        }
        const std::string sql = "SELECT COUNT(*), COUNT(DISTINCT " + dbc.i8_RecordNumberColumn +
                                "), (SELECT integrity_check FROM pragma_integrity_check) FROM " +
                                dbc.i8_TableName;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK ||
            sqlite3_step(st) != SQLITE_ROW) {
            std::fprintf(stderr, "fuzz: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::abort();
        }
        const int rows = sqlite3_column_int(st, 0);
        const int numbers = sqlite3_column_int(st, 1);
        const std::string integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        if (rows > dbc.ui16_MAXRecords || numbers != rows || integrity != "ok") {
            std::fprintf(stderr, "fuzz: ring %s: %d rows, %d record numbers, integrity %s\n",
                         dbc.i8_TableName.c_str(), rows, numbers, integrity.c_str());
            std::abort();
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}

}  // namespace gwfuzz
