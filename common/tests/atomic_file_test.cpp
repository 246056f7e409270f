/*
 * Checks what gw::ReplaceFileAtomically leaves on disk: text and mode after a success, the old
 * text after a failure, and what a reader sees meanwhile. Each test works in its own ScratchRoot,
 * and the first two compare the directory's names after each call, so a stray temporary file fails
 * them. The failure test provokes an error at the write, the rename and the creation, and checks
 * the step reported. The last one runs a reader thread against 200 replacements and counts torn
 * reads in an atomic.
 */
#include "common/atomic_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <set>
#include <string>
#include <thread>

#include "tests/core/files.h"
#include "tests/core/scratch_root.h"

namespace {

using gwtest::ReadWholeFile;
using gwtest::ScratchRoot;

// The names in `dir`, so that a temporary file left behind shows.
std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    // A directory that cannot be opened gives an empty set, the same as an empty directory.
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        closedir(d);
    }
    return names;
}

TEST(ReplaceFileAtomically, WritesTheTextWholeWithItsModeAndLeavesNothingBeside) {
    ScratchRoot root;
    ASSERT_TRUE(root.MakeDirs("/data"));
    const std::string target = root.Path("/data/state.txt");
    // The cases share one target: the first creates it, the later two replace it. The mode changes
    // each time (0644, 0600, 0640), so keeping the old file's mode would fail.
    for (const auto& [text, mode] : {std::pair<std::string, mode_t>{"first\n", 0644},
                                     {"", 0600},
                                     {std::string(70000, 'x'), 0640}}) {
        ASSERT_TRUE(gw::ReplaceFileAtomically(target, text, mode));
        EXPECT_EQ(ReadWholeFile(target), text);
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
        EXPECT_EQ(Names(root.Path("/data")), std::set<std::string>{"state.txt"});
    }
}

TEST(ReplaceFileAtomically, AFailedReplaceKeepsTheOldTextAndRemovesItsTemporary) {
    ScratchRoot root;
    ASSERT_TRUE(root.Write("/data/state.txt", "old text\n"));
    ASSERT_TRUE(root.MakeDirs("/data/a_directory"));
    const std::string big(64 * 1024, 'n');
    const struct {
        const char* name;
        std::string target;
        rlim_t file_size_limit;  // RLIM_INFINITY: no limit
        gw::ReplaceStep step;
    } cases[] = {
        // The write itself fails part way (as on a full disk): the file size
        // limit stops it after the first bytes.
        {"write cut short", root.Path("/data/state.txt"), 1024, gw::ReplaceStep::kWrite},
        {"target is a directory", root.Path("/data/a_directory"), RLIM_INFINITY,
         gw::ReplaceStep::kRename},
        {"directory missing", root.Path("/nowhere/state.txt"), RLIM_INFINITY,
         gw::ReplaceStep::kCreate},
    };
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets write() fail with EFBIG instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit limited = saved;
        // Only the soft limit drops, so the saved one can be restored without privileges. In the
        // first case 65536 bytes meet a limit of 1024.
        limited.rlim_cur = c.file_size_limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        errno = 0;
        gw::ReplaceStep failed = gw::ReplaceStep::kNone;
        const bool replaced = gw::ReplaceFileAtomically(c.target, big, 0644, &failed);
        // Taken at once, because the setrlimit call and the checks below may change errno.
        const int err = errno;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_FALSE(replaced);
        EXPECT_NE(err, 0);
        EXPECT_EQ(failed, c.step);
        EXPECT_EQ(root.Read("/data/state.txt"), "old text\n");
        EXPECT_EQ(Names(root.Path("/data")), (std::set<std::string>{"a_directory", "state.txt"}));
        EXPECT_EQ(Names(root.Path("/data/a_directory")), std::set<std::string>{});
    }
    std::signal(SIGXFSZ, old_handler);
}

TEST(ReplaceFileAtomically, AReaderSeesTheOldOrTheNewTextWholeNeverAPart) {
    ScratchRoot root;
    // Different letters and lengths, so a mixture or a cut text equals neither a nor b.
    const std::string a(200 * 1024, 'a');
    const std::string b(300 * 1024, 'b');
    ASSERT_TRUE(root.Write("/data/state.txt", a));
    const std::string target = root.Path("/data/state.txt");
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            const std::string seen = ReadWholeFile(target);
            if (seen != a && seen != b)
                ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // The file starts with a, so i = 0 writes b and i = 1 writes a: every call changes the
        // text.
        ASSERT_TRUE(gw::ReplaceFileAtomically(target, i % 2 == 0 ? b : a));
    }
    // The reader has read at least once while the writes went on or after.
    while (reads.load() < 2) {
        std::this_thread::yield();
    }
    // Set only after two reads; otherwise the reader might stop without reading, and zero torn
    // reads would prove nothing.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
}

}  // namespace
