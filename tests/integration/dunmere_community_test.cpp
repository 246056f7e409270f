// The read community reaches snmpget through its private configuration file,
// never through its command line (which every user of the board can list):
// the real snmpget, run through a wrapper that records its arguments, still
// polls the agent that answers only that community, with the test's client
// directories named by SNMPCONFPATH and with snmpget's built-in ones.
#include <sys/stat.h>

#include "tests/integration/dunmere_rig.h"

namespace dunmere {
namespace {

using namespace gwtest;

constexpr const char* kPrivateDir = "/tmp/DunmereSnmp";

TEST_F(DunmereRig, TheCommunityIsNeverOnSnmpgetsCommandLine) {
    struct Case {
        const char* name;
        bool client_path;  // SNMPCONFPATH names the test's client directory
    };
    int req = 40;
    for (const Case& c : {Case{"SNMPCONFPATH set", true}, Case{"snmpget's own paths", false}}) {
        SCOPED_TRACE(c.name);
        Process::Options options;
        options.env = agent.ClientEnvironment();
        if (!c.client_path) {
            options.env.erase("SNMPCONFPATH");
            options.env.erase("SNMP_PERSISTENT_DIR");
            options.unset_env = {"SNMPCONFPATH", "SNMP_PERSISTENT_DIR"};
        }
        RecordSnmpget(options);
        Process p;
        ASSERT_TRUE(p.Start("Dunmere", {}, options));
        ASSERT_TRUE(WaitReady(p));
        ASSERT_TRUE(cap.Publish(kRequest, "<,14," + std::to_string(++req) + ",1,1,>", 1));
        const std::string record = Next(kRecords);
        EXPECT_NE(record.find(",\"255\",\"<\",\".1.3.6.1.4.1.99999.1:42-"), std::string::npos)
            << record;
        const std::optional<std::string> arguments = root.Read(kSnmpgetRuns);
        ASSERT_TRUE(arguments.has_value());
        EXPECT_EQ(SnmpgetRuns(), 4) << *arguments;
        EXPECT_EQ(arguments->find(kCommunity), std::string::npos) << *arguments;
        EXPECT_EQ(arguments->find("-c\n"), std::string::npos) << *arguments;
        p.Stop();
    }
    // The file holds the one directive, readable by the poller's user only.
    struct stat dir;
    struct stat file;
    ASSERT_EQ(lstat(root.Path(kPrivateDir).c_str(), &dir), 0);
    ASSERT_EQ(lstat(root.Path(std::string(kPrivateDir) + "/snmp.conf").c_str(), &file), 0);
    EXPECT_TRUE(S_ISDIR(dir.st_mode));
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(root.Read(std::string(kPrivateDir) + "/snmp.conf").value_or(""),
              std::string("defCommunity \"") + kCommunity + "\"\n");
}

}  // namespace
}  // namespace dunmere
