/*
 * Runs the log writers against files under a scratch root and reads them back to check stamp, text
 * and line ends. Usually a test chooses the log file first; each message then goes to that file,
 * and for the bracketed format a logrotate run may follow. The log file, the logrotate
 * configuration, the stamp function and the time zone are process-wide settings, so the fixture
 * resets them around each test. Paths are given as a daemon knows them and are resolved inside the
 * root.
 */
#include "common/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "common/time_utils.h"
#include "tests/core/scratch_root.h"

namespace {

using gwtest::ScratchRoot;

// Matches 19 characters, 10 for the date, a space and 8 for the time; substr(19) below relies on
// this length to cut the stamp off.
const char* const kStamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})";

// getline drops the line ends and gives no extra entry for a final newline, so an empty entry
// stands for a real blank line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        SetLogRotateConfig("");
        SetLogStampFunction(nullptr);
    }
    void TearDown() override {
        SetLogRotateConfig("");
        SetLogFile("");
    }
    ScratchRoot root;
};

TEST_F(LogTest, WriteLogMessageWritesStampColonAndTheTextVerbatim) {
    // Only the directory is prepared here; writing Test.txt itself would hide whether InitLogFile
    // creates it.
    ASSERT_TRUE(root.Write("/tmp/Log/.keep", ""));
    InitLogFile("/tmp/Log/Test.txt");
    ASSERT_TRUE(root.Exists("/tmp/Log/Test.txt")) << "InitLogFile creates the file";

    WriteLogMessage("%s", "Corvane: SIGINT");
    WriteLogMessage("%s", "record <,50% load %d %s,>");  // outside data with '%'
    WriteLogMessage("count %d of %s", 3, "x");
    WriteLogMessage("mosquitto_client_publish msg : %s to topic %s\n", "m", "t");

    const std::vector<std::string> lines = Lines(root.Read("/tmp/Log/Test.txt"));
    // Four messages give five lines: the last one brings its own newline and the writer adds
    // another, which leaves a blank line at the end.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string(kStamp) + ": Corvane: SIGINT")))
        << lines[0];
    EXPECT_EQ(lines[1].substr(19), ": record <,50% load %d %s,>");
    EXPECT_EQ(lines[2].substr(19), ": count 3 of x");
    EXPECT_EQ(lines[3].substr(19), ": mosquitto_client_publish msg : m to topic t");
    EXPECT_EQ(lines[4], "") << "a message ending in a newline leaves an empty line";
}

TEST_F(LogTest, ConcurrentWritersNeverMixLines) {
    ASSERT_TRUE(root.Write("/tmp/Log/Test.txt", ""));
    InitLogFile("/tmp/Log/Test.txt");
    const std::string payload(300, 'p');
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t, &payload] {
            for (int i = 0; i < 100; ++i) {
                WriteLogMessage("writer %d line %d %s", t, i, payload.c_str());
            }
        });
    }
    for (std::thread& w : writers) {
        w.join();
    }
    const std::vector<std::string> lines = Lines(root.Read("/tmp/Log/Test.txt"));
    // Four writers with 100 lines each make 400. regex_match has to cover a whole line, so text of
    // another thread inside it, or a missing piece of the 300 characters, fails the match.
    ASSERT_EQ(lines.size(), 400u);
    const std::regex whole(std::string(kStamp) + ": writer \\d line \\d+ p{300}");
    for (const std::string& line : lines) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }
}

TEST_F(LogTest, FileLoggerWritesBracketLineAndRotatesInsideTheRoot) {
    // A configuration that rotates at every run, as the board's do when full.
    ASSERT_TRUE(root.Write("/etc/logrotate.d/TestLogrotateConfig",
                           "# test daemon\n/tmp/Log/TestApp/TestLog.txt {\n    size 1\n"
                           "    rotate 2\n    missingok\n}\n"));
    ASSERT_TRUE(root.Write("/tmp/Log/TestApp/TestLog.txt", ""));
    InitLogFile("/tmp/Log/TestApp/TestLog.txt");
    SetLogRotateConfig("/etc/logrotate.d/TestLogrotateConfig");

    testing::internal::CaptureStdout();
    vFileLogger("Quenby Started 100% as Daemon");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Message Written into File '" + root.Path("/tmp/Log/TestApp/TestLog.txt") +
                       "' Successfully"),
              std::string::npos)
        << out;

    // logrotate ran on the root's copy of the file: the line is in the rotated file,
    // and its state stays inside the root.
    const std::string rotated = root.Read("/tmp/Log/TestApp/TestLog.txt.1");
    EXPECT_TRUE(std::regex_match(
        rotated, std::regex("\\[" + std::string(kStamp) + "\\]:Quenby Started 100% as Daemon\n")))
        << rotated;
    EXPECT_TRUE(root.Exists("/var/lib/logrotate/TestLogrotateConfig.status"));
    EXPECT_EQ(root.Read("/etc/logrotate.d/TestLogrotateConfig").find(root.Dir()), std::string::npos)
        << "the daemon's own configuration is left as it is";
}

TEST_F(LogTest, FileLoggerReportsAnUnopenableFileAndSkipsLogrotate) {
    ASSERT_TRUE(root.Write("/etc/logrotate.d/TestLogrotateConfig",
                           "/tmp/Log/Missing/TestLog.txt {\n    size 1\n}\n"));
    SetLogRotateConfig("/etc/logrotate.d/TestLogrotateConfig");
    testing::internal::CaptureStdout();
    // The directory Missing is never created, so opening the file fails. A logrotate run would
    // leave a status file, as in the test above, so its absence below shows that none was started.
    vFileLoggerToFile("/tmp/Log/Missing/TestLog.txt", "lost line");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Can not open log file '" + root.Path("/tmp/Log/Missing/TestLog.txt") + "'"),
              std::string::npos)
        << out;
    EXPECT_FALSE(root.Exists("/var/lib/logrotate/TestLogrotateConfig.status"));
}

TEST_F(LogTest, DayFirstDaemonsSetTheirOwnStamp) {
    ASSERT_TRUE(root.Write("/tmp/Log/Test.txt", ""));
    SetLogFile("/tmp/Log/Test.txt");
    // A fixed stamp makes the whole line predictable. It stays in force after this test until the
    // next SetUp passes nullptr.
    SetLogStampFunction(
        [](char* buffer, size_t size) { snprintf(buffer, size, "25/12/2024 10:00:00"); });
    testing::internal::CaptureStdout();
    vFileLogger("hello");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(root.Read("/tmp/Log/Test.txt"), "[25/12/2024 10:00:00]:hello\n");

    // A message too long for one line is cut, but its line still ends, so the
    // next message starts a line of its own.
    testing::internal::CaptureStdout();
    vFileLogger(std::string(3000, 'x').c_str());
    vFileLogger("next");
    testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = Lines(root.Read("/tmp/Log/Test.txt"));
    ASSERT_EQ(lines.size(), 3u);
    // The stamp with its brackets and colon takes 22 characters, so 2024 of the 3000 'x' remain:
    // 22 + 2024 = 2046, and the newline makes 2047.
    EXPECT_EQ(lines[1].size(), 2046u) << "2047 characters with the line end";
    EXPECT_EQ(lines[2], "[25/12/2024 10:00:00]:next");
}

TEST_F(LogTest, DayFirstLogFileStampsDayFirstAndRotatesOnItsConfiguration) {
    ASSERT_TRUE(root.Write("/etc/logrotate.d/DayFirstConfig",
                           "/tmp/Log/Day/DayLog.txt {\n    size 1\n    rotate 2\n}\n"));
    ASSERT_TRUE(root.Write("/tmp/Log/Day/DayLog.txt", ""));
    SetUpDayFirstLogFile("/tmp/Log/Day/DayLog.txt", "/etc/logrotate.d/DayFirstConfig");
    EXPECT_EQ(LogFilePath(), "/tmp/Log/Day/DayLog.txt");

    testing::internal::CaptureStdout();
    FileLogger(std::string("a line of ") + std::string(3000, 'y'));
    testing::internal::GetCapturedStdout();
    const std::string rotated = root.Read("/tmp/Log/Day/DayLog.txt.1");
    // The same limit of 2046 applies here: 22 for the stamp, 10 for "a line of " and 2014 of the
    // 3000 'y'.
    EXPECT_TRUE(std::regex_match(
        rotated, std::regex(R"(\[\d{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2}\]:a line of y{2014}\n)")))
        << rotated.substr(0, 60);
}

TEST_F(LogTest, SignalSafeLineCarriesTheLocalTime) {
    setenv("TZ", "EET-2", 1);  // two hours east of UTC, no daylight saving
    tzset();
    ASSERT_TRUE(root.Write("/tmp/Log/Test.txt", ""));
    // InitLogFile has to follow tzset, as an offset taken before it would still be that of UTC.
    InitLogFile("/tmp/Log/Test.txt");  // notes the offset from UTC
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt starts from an empty file, since the comparison below expects a single
        // line.
        ASSERT_TRUE(root.Write("/tmp/Log/Test.txt", ""));
        char before[32];
        GetTimeStampQuiet(before, sizeof before);
        WriteLogMessageSignalSafe("Test: SIGBUS");
        char after[32];
        GetTimeStampQuiet(after, sizeof after);
        // Equal stamps before and after the call mean that the line was written within that same
        // second, so its own stamp must be equal too.
        if (std::string(before) != after) {
            continue;  // the second changed meanwhile: take another sample
        }
        EXPECT_EQ(root.Read("/tmp/Log/Test.txt"), std::string(before) + ": Test: SIGBUS\n");
        return;
    }
    FAIL() << "no stable second to compare";
}

}  // namespace

// logrotate is started only when its own size test can pass: once at start,
// then when the log file has reached the configured size; a configuration
// without a size still runs after every line.
TEST_F(LogTest, FileLoggerRunsLogrotateOnlyOnceTheLogHasReachedItsSize) {
    // every_line tells whether logrotate must run again after a short line. It is false only where
    // a readable size lets the logger see that the file is still too small.
    const struct {
        const char* directives;
        bool every_line;
    } cases[] = {
        {"    size 1k\n    rotate 2\n    missingok\n", false},
        {"    rotate 2\n    missingok\n", true},
        {"    size 1x\n    rotate 2\n    missingok\n", true},  // a size it can't read
    };
    int n = 0;
    for (const auto& c : cases) {
        // A name of its own gives each case separate configuration, log and status files, so no
        // case sees another's leftovers.
        const std::string name = "SizeConfig" + std::to_string(n++);
        const std::string config = "/etc/logrotate.d/" + name;
        const std::string log = "/tmp/Log/" + name + "/Log.txt";
        const std::string status = "/var/lib/logrotate/" + name + ".status";
        ASSERT_TRUE(root.Write(config, log + " {\n" + c.directives + "}\n"));
        ASSERT_TRUE(root.Write(log, ""));
        InitLogFile(log.c_str());
        SetLogRotateConfig(config.c_str());
        testing::internal::CaptureStdout();

        vFileLogger("first line");
        EXPECT_TRUE(root.Exists(status)) << name << ": logrotate runs once at start";
        // The status file is removed so that its return proves a new run.
        ASSERT_EQ(std::remove(root.Path(status).c_str()), 0);

        vFileLogger("a short line");
        // The lines so far take 22 + 10 + 1 = 33 and 22 + 12 + 1 = 35 bytes, 68 together, well
        // under the 1024 of 1k.
        EXPECT_EQ(root.Exists(status), c.every_line) << name;

        // Past the size: logrotate runs and rotates.
        const std::string long_line(1100, 'x');
        // This line adds 22 + 1100 + 1 = 1123 bytes, which takes the file past 1024.
        vFileLogger(long_line.c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(root.Exists(status)) << name;
        if (!c.every_line) {
            EXPECT_TRUE(root.Exists(log + ".1")) << name << ": the full log was rotated";
        }
        SetLogRotateConfig("");
    }
}
