/*
 * Checks that keys gathered by Add and AddQuietly leave Report as one line and are then forgotten,
 * while Add also prints a line of its own for its key.
 */
#include "forwarding/missing_settings.h"

#include <gtest/gtest.h>

#include "common/root_path.h"

namespace gw::fwd {
namespace {

TEST(MissingSettings, NamesTheFileOnceWithEveryMissingKey) {
    const std::string where = WhereLooked("/etc/x.cfg");
    MissingSettings missing("App", "empty or 0");

    testing::internal::CaptureStdout();
    missing.Add("Port");
    missing.AddQuietly("Topics (so no topic at all)");
    missing.Report("/etc/x.cfg");
    missing.Report("/etc/x.cfg");  // the keys went with the first report
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No 'Port' setting in configuration file\n"
              "App: " +
                  where +
                  " has no Port, Topics (so no topic at all); those settings stay "
                  "empty or 0\n");

    // One key; a key of an earlier file forgotten.
    testing::internal::CaptureStdout();
    // Clear drops the gathered key but cannot take back the line Add has already printed, so "Old"
    // is still in the output but not in the report.
    missing.Add("Old");
    missing.Clear();
    missing.AddQuietly("Host");
    missing.Report("/etc/x.cfg");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No 'Old' setting in configuration file\n"
              "App: " +
                  where + " has no Host; that setting stays empty or 0\n");
}

}  // namespace
}  // namespace gw::fwd
