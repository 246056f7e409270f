// Running a program of this machine (the sqlite3 shell, say) from a test and
// taking what it prints.
#pragma once

#include <string>
#include <vector>

namespace gwtest {

// Runs argv (looked up in PATH) and returns its standard output without the
// trailing line ends; "" when it could not be started (a program that is not
// installed also adds a gtest failure saying so).
std::string CommandOutput(const std::vector<std::string>& argv);

// The rows of `sql` on the SQLite file `db_file`, as the sqlite3 shell prints
// them with "|" between the columns and a line end between the rows. A lock
// another program holds is waited for (up to 10 s), as the daemons wait.
std::string SqliteRows(const std::string& db_file, const std::string& sql);

}  // namespace gwtest
