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

constexpr const char* kWrapperDir = "/wrapbin";
constexpr const char* kArgumentsLog = "/tmp/snmpget-arguments.txt";
constexpr const char* kPrivateDir = "/tmp/DunmereSnmp";

TEST_F(DunmereRig, TheCommunityIsNeverOnSnmpgetsCommandLine) {
    const std::string real = FindProgram("snmpget");
    ASSERT_FALSE(real.empty());
    // Records each run's arguments, one per line, then runs the real snmpget
    // with them.
    ASSERT_TRUE(root.Write(std::string(kWrapperDir) + "/snmpget",
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" '--' >> '" + root.Path(kArgumentsLog) +
                               "'\nexec '" + real + "' \"$@\"\n",
                           0755));
    struct Case {
        const char* name;
        bool client_path;  // SNMPCONFPATH names the test's client directory
    };
    int req = 40;
    for (const Case& c : {Case{"SNMPCONFPATH set", true}, Case{"snmpget's own paths", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(root.Write(kArgumentsLog, ""));
        Process::Options options;
        options.env = agent.ClientEnvironment();
        if (!c.client_path) {
            options.env.erase("SNMPCONFPATH");
            options.env.erase("SNMP_PERSISTENT_DIR");
            options.unset_env = {"SNMPCONFPATH", "SNMP_PERSISTENT_DIR"};
        }
        options.env["PATH"] = root.Path(kWrapperDir) + ":" + getenv("PATH");
        Process p;
        ASSERT_TRUE(p.Start("Dunmere", {}, options));
        ASSERT_TRUE(WaitReady(p));
        ASSERT_TRUE(cap.Publish(kRequest, "<,14," + std::to_string(++req) + ",1,1,>", 1));
        const std::string record = Next(kRecords);
        EXPECT_NE(record.find(",\"255\",\"<\",\".1.3.6.1.4.1.99999.1:42-"), std::string::npos)
            << record;
        const std::optional<std::string> arguments = root.Read(kArgumentsLog);
        ASSERT_TRUE(arguments.has_value());
        EXPECT_EQ(CountOccurrences(*arguments, "\n--\n"), 4) << *arguments;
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
