// A banner-form poller (the RS232 poller, the alarm trigger) given a
// configuration it cannot run with: it ends start-up with status -1 (255),
// the lines of what failed in their order, then the configuration line (also
// in its log), before it touches the broker.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/core/files.h"
#include "tests/support/gwtest.h"

namespace gwtest {

inline constexpr const char* kConfigFailureLine =
    "******************* Error in reading Config: Returning from Main ***********************";

struct ConfigFailureCase {
    const char* name;
    const char* file;
    const char* key;    // nullptr: the file is taken away
    const char* value;  // the key's new value
    // Printed in this order, before the configuration line.
    std::vector<std::string> lines;
};

// Spoils `c.file` in `root` as the case says, starts `program`, checks how it
// ends, and restores the file. `log` is the program's log file (board path);
// `*ended` counts the configuration lines the log should hold so far.
inline void ExpectConfigFailureEnds(const TempRoot& root, const char* program,
                                    const ConfigFailureCase& c, const char* log, int* ended) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> kept = root.Read(c.file);
    ASSERT_TRUE(kept.has_value()) << c.file;
    if (c.key != nullptr) {
        ASSERT_EQ(root.SetConfigValue(c.file, c.key, c.value), 1) << c.key;
    } else {
        ASSERT_EQ(unlink(root.Path(c.file).c_str()), 0) << c.file;
    }
    Process p;
    ASSERT_TRUE(p.Start(program));
    const std::optional<ExitStatus> status = p.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running:\n" << p.Stdout();
    EXPECT_EQ(status->Describe(), "exit 255");
    const std::string out = p.Stdout();
    size_t at = 0;
    for (const std::string& line : c.lines) {
        at = out.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << "\n" << out;
    }
    EXPECT_NE(out.find(kConfigFailureLine, at == std::string::npos ? 0 : at), std::string::npos)
        << out;
    EXPECT_EQ(out.find("mosquitto_client_connect"), std::string::npos) << out;
    EXPECT_EQ(CountOccurrences(root.Read(log).value_or(""), kConfigFailureLine), ++*ended);
    EXPECT_EQ(p.Stderr().find("runtime error:"), std::string::npos) << p.Stderr();
    EXPECT_EQ(p.Stderr().find("ERROR: AddressSanitizer"), std::string::npos) << p.Stderr();
    ASSERT_TRUE(root.Write(c.file, *kept));
}

}  // namespace gwtest
