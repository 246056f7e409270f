// The rule engine (Wendle) started with a file or a key missing: each file it
// cannot read is named with where it was looked for and what follows, the
// keys a file lacks are named with their file, a missing log setting is said
// once, and whatever is missing it neither spins nor floods its output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/integration/wendle_rig.h"

using namespace std::chrono_literals;

namespace wendle {
namespace {

using namespace gwtest;

// Drops the line setting `key` from a configuration file of the root.
bool DropKey(const TempRoot& root, const std::string& file, const std::string& key) {
    const std::optional<std::string> text = root.Read(file);
    if (!text)
        return false;
    std::istringstream in(*text);
    std::string kept, line;
    bool dropped = false;
    while (std::getline(in, line)) {
        if (line.rfind(key + " ", 0) == 0 || line.rfind(key + "=", 0) == 0) {
            dropped = true;
            continue;
        }
        kept += line + "\n";
    }
    return dropped && root.Write(file, kept);
}

TEST(WendleStartup, NamesWhatIsMissingAndNeitherSpinsNorFloods) {
    struct Case {
        const char* what;
        std::vector<const char*> removed_files;
        std::vector<std::pair<const char*, const char*>> removed_keys;
        // Each line must be printed; {file, text}: the file's place in the
        // root followed by the text.
        std::vector<std::pair<const char*, const char*>> lines;
    } cases[] = {
        {"no generic file",
         {kGenericCfg},
         {},
         {{kGenericCfg, "Wendle: cannot read "},
          {kGenericCfg, "Wendle: no LogFileDir or LogFileName in "},
          {nullptr, "Wendle runs without a log file"}}},
        {"no topics, no thresholds and no rules",
         {kTopicsCfg, kInputCfg, kEventsCfg},
         {},
         {{kTopicsCfg, "Wendle: cannot read "},
          {nullptr, "; no event topic is subscribed and no command topic is set"},
          {kInputCfg, "Wendle: cannot read "},
          {kEventsCfg, "Wendle: cannot read "},
          {nullptr, "; no rule is applied"}}},
        {"keys missing in every file",
         {},
         {{kGenericCfg, "SendIntervalInSec"},
          {kGenericCfg, "LogFileDir"},
          {kGenericCfg, "LogFileName"},
          {kTopicsCfg, "InternalCmdPublishTopic"},
          {kInputCfg, "AI1UpperThreshold"},
          {kEventsCfg, "NoOfEvents"}},
         {{kGenericCfg, "Wendle: "},
          {nullptr, "has no SendIntervalInSec, LogFileDir, LogFileName; those settings stay"},
          {kTopicsCfg, "Wendle: "},
          {nullptr, "has no InternalCmdPublishTopic; that setting stays empty or 0"},
          {kInputCfg, "Wendle: "},
          {nullptr, "has no AI1UpperThreshold; that setting stays empty or 0"},
          {kEventsCfg, "Wendle: "},
          {nullptr, "has no NoOfEvents; that setting stays empty or 0"},
          {nullptr, "Wendle runs without a log file"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoot root;
        ASSERT_FALSE(root.Dir().empty());
        Broker broker;
        ASSERT_TRUE(broker.Start());
        for (const char* file : c.removed_files)
            ASSERT_EQ(unlink(root.Path(file).c_str()), 0) << file;
        for (const auto& [file, key] : c.removed_keys)
            ASSERT_TRUE(DropKey(root, file, key)) << key;
        ASSERT_TRUE(RequireProgram("Wendle"));
        Process wendle;
        ASSERT_TRUE(wendle.Start("Wendle"));
        // It goes on with what it has (at worst it hears and sends nothing).
        ASSERT_TRUE(WaitReady(wendle, {nullptr, &broker}));
        const std::string out = wendle.Stdout();
        for (const auto& [file, text] : c.lines) {
            const std::string line =
                file != nullptr ? std::string(text) + root.Path(file) : std::string(text);
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        }
        EXPECT_EQ(wendle.CountOutput("runs without a log file"),
                  out.find("Wendle runs without") != std::string::npos ? 1 : 0);
        // Over two seconds an idle engine uses a small share of one core and
        // prints next to nothing.
        const long before = CpuTicks(wendle.Pid());
        const size_t printed = out.size() + wendle.Stderr().size();
        std::this_thread::sleep_for(2s);  // the share is measured over a span
        const long used = CpuTicks(wendle.Pid()) - before;
        EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 2) << used << " ticks in 2 s";
        EXPECT_LT(wendle.Stdout().size() + wendle.Stderr().size(), printed + 1024);
        EXPECT_TRUE(wendle.Running());
        wendle.Stop();
        EXPECT_LT(wendle.Stdout().size() + wendle.Stderr().size(), 64u * 1024);
    }
}

}  // namespace
}  // namespace wendle
