// The 1-wire test tools, Pirrow (list every sensor) and Tallet (read one),
// against sensors as plain files of a temporary root tree: the command lines
// they refuse before any sensor is opened, and the failed reads that end
// with a non-zero status.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/ovesta_rig.h"

namespace {

using namespace gwtest;
using ovesta::kSensor1;
using ovesta::kSensor2;
using ovesta::SensorDir;
using ovesta::SensorFile;

// Counts the opens of the watched directories and of the files in them, as
// the kernel reports them (inotify): an open is queued the moment it happens,
// so once a tool has ended every open it made is there to be counted.
class OpenWatch {
  public:
    OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch() {
        if (fd_ >= 0)
            close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool Add(const std::string& path) {
        return fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0;
    }

    // The opens since the last call.
    int Opens() {
        int opens = 0;
        alignas(struct inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got <= 0)
                return opens;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                ++opens;
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            }
        }
    }

  private:
    int fd_;
};

class OneWireTools : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(RequireProgram("Pirrow"));
        ASSERT_TRUE(RequireProgram("Tallet"));
        ASSERT_TRUE(root.Write(SensorFile(kSensor1), "21.5\n"));
        ASSERT_TRUE(root.Write(SensorFile(kSensor2), "19.25\n"));
    }

    // Runs a tool to its end; how it ended ("exit 0").
    std::string Run(Process& p, const std::string& tool, const std::vector<std::string>& args) {
        if (!p.Start(tool, args))
            return "not started";
        const auto status = p.WaitForExit();
        return status ? status->Describe() : "still running";
    }

    TempRoot root;
};

// The command line is checked whole first: the usage, status 0 for -h /
// --help, 1 for any other form, and neither the 1-wire directory nor a
// sensor opened. A sensor named "--help" is there: Tallet once read it for
// "Tallet --help"; "--" ends the options, so it can still be read.
TEST_F(OneWireTools, ArgumentsAreCheckedBeforeAnySensorIsOpened) {
    ASSERT_TRUE(root.Write(SensorFile("--help"), "30.0\n"));
    OpenWatch watch;
    for (const std::string& dir : {std::string(board::kOneWireDir), SensorDir(kSensor1),
                                   SensorDir(kSensor2), SensorDir("--help")}) {
        ASSERT_TRUE(watch.Add(root.Path(dir))) << dir;
    }
    watch.Opens();
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        const char* status;
    } cases[] = {
        {"Tallet", {"--help"}, "exit 0"},
        {"Tallet", {"-h"}, "exit 0"},
        {"Tallet", {kSensor1, "--help"}, "exit 0"},
        {"Tallet", {}, "exit 1"},
        {"Tallet", {kSensor1, kSensor2}, "exit 1"},
        {"Tallet", {"-x"}, "exit 1"},
        {"Tallet", {"--all", kSensor1}, "exit 1"},
        {"Pirrow", {"--help"}, "exit 0"},
        {"Pirrow", {"-h"}, "exit 0"},
        {"Pirrow", {"x"}, "exit 1"},
        {"Pirrow", {kSensor1}, "exit 1"},
        {"Pirrow", {"-l"}, "exit 1"},
    };
    for (const Case& c : cases) {
        std::string name = c.tool;
        for (const std::string& a : c.args)
            name += " '" + a + "'";
        SCOPED_TRACE(name);
        Process p;
        EXPECT_EQ(Run(p, c.tool, c.args), c.status);
        EXPECT_EQ(p.CountOutput("Usage: "), 1) << p.Stdout() << p.Stderr();
        EXPECT_EQ(p.CountOutput("Temperature of"), 0);
        EXPECT_EQ(watch.Opens(), 0);
    }

    // The right forms do open them.
    Process one;
    EXPECT_EQ(Run(one, "Tallet", {kSensor1}), "exit 0");
    EXPECT_EQ(one.CountOutput("Temperature of 28.0000056A1B2C = 21.5 Degree Celsius"), 1);
    EXPECT_EQ(watch.Opens(), 1);
    Process named;
    EXPECT_EQ(Run(named, "Tallet", {"--", "--help"}), "exit 0");
    EXPECT_EQ(named.CountOutput("Temperature of --help = 30.0 Degree Celsius"), 1);
    Process all;
    EXPECT_EQ(Run(all, "Pirrow", {}), "exit 0");
    EXPECT_EQ(all.CountOutput("Temperature of"), 2);  // "--help" is no sensor's family code
    EXPECT_GE(watch.Opens(), 4);                      // the directory and each sensor
}

// A failed read ends with a non-zero status: a sensor that is not there, a
// 1-wire directory that is not there. A directory with no sensor is listed
// as it is: nothing, and 0.
TEST_F(OneWireTools, FailedReadsAreNoSuccess) {
    Process missing;
    EXPECT_EQ(Run(missing, "Tallet", {"28.000000000009"}), "exit 255");
    EXPECT_EQ(missing.CountOutput("fopen(): No such file or directory"), 1);

    std::filesystem::remove_all(root.Path(board::kOneWireDir));
    ASSERT_TRUE(root.MakeDirs(board::kOneWireDir));
    Process empty;
    EXPECT_EQ(Run(empty, "Pirrow", {}), "exit 0");
    EXPECT_EQ(empty.Stdout(), "");

    ASSERT_EQ(rmdir(root.Path(board::kOneWireDir).c_str()), 0);
    Process gone;
    EXPECT_EQ(Run(gone, "Pirrow", {}), "exit 255");
    EXPECT_EQ(gone.CountOutput("Could not open current directory"), 1);
}

}  // namespace
