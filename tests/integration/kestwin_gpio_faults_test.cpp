// The digital I/O service (Kestwin) when its GPIO lines or its status file
// fail: an input that cannot be exported, passes whose reads both fail, and
// a status file that is empty or cannot be read at start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/integration/kestwin_rig.h"

using namespace gwtest;
using namespace kestwin;

namespace {

// An input line that is not exported and cannot be: two attempts, then
// "Retry Count Over" and the end of the process with a failure status.
TEST_F(KestwinRig, ExportFailureEndsAfterTwoAttempts) {
    ASSERT_EQ(unlink(root.Path(ValuePath(InputPin(1))).c_str()), 0);
    ASSERT_EQ(unlink(root.Path(board::kGpioExport).c_str()), 0);
    ASSERT_TRUE(kestwin.Start("Kestwin"));
    const auto status = kestwin.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 1");
    EXPECT_EQ(kestwin.CountOutput("Error: fail to open gpio export file for gpio100"), 2);
    EXPECT_EQ(kestwin.CountOutput("Retry Count Over"), 1);
    EXPECT_EQ(kestwin.CountOutput("Success: Digital Inputs"), 0) << "no pass ran";
}

// Passes in which both reads fail: no event, and (latch mode) the digital
// records carry 9 for every input until a pass reads again.
TEST_F(KestwinRig, PassesWhoseReadsBothFailCarryNine) {
    Set(kGeneric, "HoldPrevState", "1");
    Start(kestwin);
    ASSERT_TRUE(Publish(kAppDataReq, "<,2,1,>"));
    EXPECT_NE(Next(kDIOData).find(",\"99\",\"0-0-0-0\","), std::string::npos);

    // An empty value file is a failed read, and it fails again at once.
    ASSERT_TRUE(root.Write(ValuePath(InputPin(2)), ""));
    const int failures = kestwin.CountOutput("Error in reading GPIO[101]");
    ASSERT_TRUE(kestwin.WaitForOutputLine("Error in reading GPIO[101]", kMustCome, failures + 2));
    ASSERT_TRUE(Publish(kAppDataReq, "<,2,2,>"));
    const std::string failed = Next(kDIOData);
    EXPECT_NE(failed.find(",2,\"99\",\"9-9-9-9\","), std::string::npos) << failed;
    // Input 3 changes meanwhile: no pass reads it, so there is no event.
    ASSERT_TRUE(SetInput(3, '0'));
    ASSERT_TRUE(Publish(kAppDataReq, "<,2,3,>"));
    EXPECT_NE(Next(kDIOData).find(",3,\"99\",\"9-9-9-9\","), std::string::npos);
    EXPECT_EQ(cap.Count(kDIOEvent), 0u);

    // Read again: the change is an event, and the records carry the states.
    ASSERT_TRUE(SetInput(2, '1'));
    const std::string event = Next(kDIOEvent);
    EXPECT_NE(event.find("\"DI3\",1,"), std::string::npos) << event;
    ASSERT_TRUE(Publish(kAppDataReq, "<,2,4,>"));
    const std::string read = Next(kDIOData);
    EXPECT_NE(read.find(",4,\"99\",\"0-0-1-0\","), std::string::npos) << read;
}

// A status file that is empty, or a path that cannot be read as a file, is
// as if there were none: nothing is restored, the first pass writes the file
// where it can, and an input going to its alarm is an event as ever.
TEST_F(KestwinRig, EmptyOrUnreadableStatusFileAtStart) {
    const struct {
        const char* what;
        bool directory;
        const char* status_after;  // nullptr: still a directory
    } cases[] = {{"empty", false, "1,1,1,1"}, {"a directory", true, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(root.Path(kStatus).c_str());
        if (c.directory) {
            ASSERT_TRUE(root.MakeDirs(kStatus));
        } else {
            ASSERT_TRUE(root.Write(kStatus, ""));
        }
        cap.Clear();
        Process daemon;
        Start(daemon);
        ASSERT_TRUE(WholePassAfterNow());
        EXPECT_EQ(daemon.CountOutput("savedDIStatus"), 0) << "nothing restored";
        if (c.status_after != nullptr) {
            EXPECT_EQ(root.Read(kStatus).value_or("<missing>"), c.status_after);
        } else {
            struct stat st {};
            EXPECT_TRUE(stat(root.Path(kStatus).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        }
        ASSERT_TRUE(SetInput(3, '0'));
        const std::string event = Next(kDIOEvent);
        EXPECT_NE(event.find("\"DI3\",1,"), std::string::npos) << event;
        const std::string record = Next(kEventRecord);
        EXPECT_NE(record.find(",\"0-0-1-0\","), std::string::npos) << record;
        ASSERT_TRUE(daemon.Stop().has_value());
        ASSERT_TRUE(SetInput(3, '1'));
    }
}

}  // namespace
