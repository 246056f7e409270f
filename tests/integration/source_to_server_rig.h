// A data source's whole road to the HTTP server: the collector (Corvane)
// stores the source's records, the HTTP forwarder (Quenby) posts them, and the
// source's own daemon produces them. Only that source is enabled; a test
// names the daemon, its enable key and its ring, and lays out the daemon's
// own files in PrepareSource().
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/integration/quenby_rig.h"

namespace quenbytest {

class SourceToServerRig : public QuenbyRig {
  protected:
    SourceToServerRig(const char* program, const char* enable_key, const char* db)
        : program_(program), enable_key_(enable_key), db_(db) {}

    void SetUp() override {
        for (const char* program : {"Corvane", program_, "sqlite3"}) {
            ASSERT_TRUE(gwtest::RequireProgram(program));
        }
        QuenbyRig::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        PrepareSource();
        if (HasFatalFailure()) {
            return;
        }
        for (const char* key :
             {"DIODataSourceEnable", "AIODataSourceEnable", "TEMPERATUREDataSourceEnable",
              "EMeterRS485Line1DataSourceEnable", "EMeterRS485Line2DataSourceEnable",
              "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"}) {
            Set(kSourcesCfg, key, std::string(key) == enable_key_ ? "1" : "0");
        }
        Set(gwtest::board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100");
        ASSERT_TRUE(root.MakeDirs(gwtest::board::kDiskDir));
        ASSERT_TRUE(capture.Subscribe(gwtest::topic::kAllLocal, 2));

        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(gwtest::WaitReady(corvane));
        StartQuenby();
        ASSERT_TRUE(source.Start(program_));
        ASSERT_TRUE(gwtest::WaitReady(source, {nullptr, &broker}));
    }

    // The source daemon's own files and settings, before anything starts.
    virtual void PrepareSource() = 0;

    // Rows of the source's ring.
    std::string Sql(const std::string& sql) { return gwtest::SqliteRows(root.Path(db_), sql); }

    gwtest::Process corvane;
    gwtest::Process source;

  private:
    const char* program_;
    const char* enable_key_;
    const char* db_;
};

}  // namespace quenbytest
