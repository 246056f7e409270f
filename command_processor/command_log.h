// The command log: one row per handled command (and per completed relay
// action) in an SQLite table used as a ring of MaxRowsCount rows numbered 1
// to MaxRowsCount, the newest replacing the row with the number it takes.
// The database and its table are made by the board's table-creation script
// from the column file. Rows are written from the network thread and the
// relay engine: every write is serialised, and the record number is advanced
// only under that lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "command_processor/ravelle_config.h"

namespace gw::command {

// The directories and the database the table-creation script makes.
constexpr const char* kAppDataDir = "/velm/disk/AppData/K718";
constexpr const char* kRavelleDbDir = "/velm/disk/AppData/K718/Ravelle/Db/";
constexpr const char* kTabwiseScript = "/bin/Tabwise.sh";

// The longest command text a row keeps.
constexpr size_t kMaxRecordChars = 199;

class CommandLog {
  public:
    // Takes the database part of the configuration; the table, record-number
    // column and column names must be plain SQL names (four columns), or
    // every write fails with a line saying why.
    void Configure(const DBConfig& config);

    // ReadLastRecordID: the record number of the newest row into the log's
    // own counter. 0 on success, -1 when it cannot be read (the counter is
    // left as it was).
    int ReadLastRecordID();

    // WriteDB: one row with the command text (cut to kMaxRecordChars), the
    // status and the local time. Prints and logs the outcome. 0 or -1.
    int WriteDB(const std::string& record, uint16_t status);

    uint16_t RecordNumber();

  private:
    bool NamesUsable() const;
    // The database, creating directories and table when the file is missing
    // (or always, when `force`): CreateCDB.
    void CreateCDB(bool force) const;
    int WriteRecords(const std::string& stamp, const std::string& record, uint16_t status);

    std::mutex mutex_;  // guards the database writes and record_number_
    DBConfig config_;
    uint16_t record_number_ = 0;
};

}  // namespace gw::command
