// Ravelle started with one of its files or settings missing: it names the
// file and where it looked for it (and the keys a file lacks, with the file),
// goes on, and neither spins nor floods its output.
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/integration/ravelle_rig.h"

namespace ravelle {
namespace {

using namespace gwtest;
using namespace std::chrono_literals;

constexpr const char* kColumnsCfg =
    "/root/RavelleAppComponent/etc/Config/RavelleDatabaseColumns.cfg";

// `text` without the lines that set `key`.
std::string WithoutKey(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(" \t");
        const bool sets = start != std::string::npos && line.compare(start, key.size(), key) == 0 &&
                          line.find_first_of(" =:", start + key.size()) == start + key.size();
        if (!sets)
            out += line + "\n";
    }
    return out;
}

TEST_F(RavelleRig, StartUpNamesWhatIsMissingAndDoesNotSpin) {
    struct Case {
        const char* what;
        const char* remove;              // a board file taken away
        const char* file;                // or a file ...
        const char* key;                 // ... whose key is taken away
        std::vector<std::string> lines;  // below the root: "@" stands for it
    } cases[] = {
        {"no generic file",
         kGenericCfg,
         nullptr,
         nullptr,
         {"Ravelle: cannot read @" + std::string(kGenericCfg),
          "Warning: Ravelle: MainLoopSleepInMilliSec is not set above 0 in @" +
              std::string(kGenericCfg)}},
        {"no main loop pause",
         nullptr,
         kGenericCfg,
         "MainLoopSleepInMilliSec",
         {"Ravelle: @" + std::string(kGenericCfg) +
              " (below GATEWAY_ROOT @) has no MainLoopSleepInMilliSec;",
          "the loop pauses 100 ms"}},
        {"no topic file",
         kTopicsCfg,
         nullptr,
         nullptr,
         {"Ravelle: cannot read @" + std::string(kTopicsCfg)}},
        {"no answer topic",
         nullptr,
         kTopicsCfg,
         "ExternalPublishTopic",
         {"Ravelle: @" + std::string(kTopicsCfg) +
          " (below GATEWAY_ROOT @) has no ExternalPublishTopic;"}},
        {"no database control file",
         kDbCtrlCfg,
         nullptr,
         nullptr,
         {"Ravelle: cannot read @" + std::string(kDbCtrlCfg)}},
        {"no column file",
         kColumnsCfg,
         nullptr,
         nullptr,
         {"Ravelle: cannot read @" + std::string(kColumnsCfg)}},
    };
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = c.remove != nullptr ? c.remove : c.file;
        const std::optional<std::string> kept = root.Read(file);
        ASSERT_TRUE(kept.has_value());
        if (c.remove != nullptr) {
            ASSERT_EQ(unlink(root.Path(c.remove).c_str()), 0);
        } else {
            ASSERT_TRUE(root.Write(file, WithoutKey(*kept, c.key)));
            ASSERT_NE(*root.Read(file), *kept);
        }
        Process p;
        ASSERT_TRUE(p.Start("Ravelle"));
        ASSERT_TRUE(WaitRavelleReady(p));
        for (std::string line : c.lines) {
            for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@'))
                line.replace(at, 1, root.Dir());
            EXPECT_TRUE(p.WaitForOutputLine(line)) << line;
        }
        // Started: from here on Ravelle only waits for commands.
        const long before = CpuTicks(p.Pid());
        const size_t output_before = p.Stdout().size() + p.Stderr().size();
        std::this_thread::sleep_for(3s);  // the share is measured over a span
        const long used = CpuTicks(p.Pid()) - before;
        EXPECT_LT(used, ticks_per_second / 4) << used << " ticks in 3 s";
        EXPECT_LT(p.Stdout().size() + p.Stderr().size() - output_before, 4096u)
            << "bytes printed while idle";
        EXPECT_TRUE(p.Running());
        p.Stop();
        ASSERT_TRUE(root.Write(file, *kept));
    }
}

}  // namespace
}  // namespace ravelle
