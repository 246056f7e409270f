// The read community's private file: what snmpget reads from it, the
// directories it is never written into, and how snmpget is pointed at it.
#include "snmp_poller/community_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using gw::snmp::CommunityFile;

// A scratch directory of the test, outside any gateway root.
class CommunityFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the name it made over the six X's, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/gwcfXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base_ = pattern;
        // An unset and an empty GATEWAY_ROOT are both kept as "", so TearDown leaves the variable
        // unset in either case.
        saved_root_ = getenv("GATEWAY_ROOT") != nullptr ? getenv("GATEWAY_ROOT") : "";
        unsetenv("GATEWAY_ROOT");
    }
    void TearDown() override {
        std::filesystem::remove_all(base_);
        if (!saved_root_.empty())
            setenv("GATEWAY_ROOT", saved_root_.c_str(), 1);
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string base_;
    std::string saved_root_;
};

// Each case is one community and the exact line expected for it: a double quote or a backslash
// inside gets a backslash before it, so q"q is written as "q\"q", and a blank stays as it is
// because the quotes hold the word together.
TEST_F(CommunityFileTest, TheFileHoldsTheCommunityAsOneQuotedWord) {
    const struct {
        const char* community;
        const char* line;
    } cases[] = {
        {"n0tPublic7", "defCommunity \"n0tPublic7\"\n"},
        {"a b", "defCommunity \"a b\"\n"},
        {"q\"q", "defCommunity \"q\\\"q\"\n"},
        {"x\\y", "defCommunity \"x\\\\y\"\n"},
    };
    for (const auto& c : cases) {
        CommunityFile file;
        ASSERT_TRUE(file.Write(base_ + "/c", c.community)) << c.community;
        EXPECT_EQ(Contents(base_ + "/c/snmp.conf"), c.line);
        EXPECT_TRUE(file.CommunityArguments().empty());
        // The mask drops the file type bits, so the check is on the permissions alone: read and
        // write for the owner, nothing for group or others.
        struct stat st;
        ASSERT_EQ(stat((base_ + "/c/snmp.conf").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // A line end inside the community would begin a second directive in snmp.conf, here
    // rocommunity.
    EXPECT_NE(CommunityFile::Refused("a\nrocommunity x"), "");
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold only "a", which hides the byte under test.
    EXPECT_NE(CommunityFile::Refused(std::string("a\0b", 3)), "");
    EXPECT_EQ(CommunityFile::Refused("a b\"\\"), "");
    // The empty community is no secret: it stays on the command line, as
    // snmpget takes no empty default community from a file.
    CommunityFile empty;
    ASSERT_TRUE(empty.Write(base_ + "/e", ""));
    EXPECT_EQ(empty.CommunityArguments(), (std::vector<std::string>{"-c", ""}));
    EXPECT_TRUE(empty.ChildEnvironment().empty());
    EXPECT_FALSE(std::filesystem::exists(base_ + "/e"));
}

TEST_F(CommunityFileTest, ADirectoryOthersMayEnterOrALinkIsNeverUsed) {
    ASSERT_EQ(mkdir((base_ + "/open").c_str(), 0755), 0);
    // mkdir's mode is reduced by the umask: under 077 the directory would come out as 0700 and be
    // no test of an open one. chmod sets 0755 whatever the umask is.
    ASSERT_EQ(chmod((base_ + "/open").c_str(), 0755), 0);
    // The link's target is itself private, so only the link can be the reason for the refusal.
    ASSERT_EQ(mkdir((base_ + "/elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink((base_ + "/elsewhere").c_str(), (base_ + "/link").c_str()), 0);
    for (const char* dir : {"/open", "/link"}) {
        CommunityFile file;
        EXPECT_FALSE(file.Write(base_ + dir, "secret")) << dir;
        EXPECT_TRUE(file.ChildEnvironment().empty()) << dir;
    }
    EXPECT_FALSE(std::filesystem::exists(base_ + "/open/snmp.conf"));
    EXPECT_FALSE(std::filesystem::exists(base_ + "/elsewhere/snmp.conf"));
}

TEST_F(CommunityFileTest, SnmpgetReadsTheFileAfterEverythingElseItReads) {
    CommunityFile file;
    ASSERT_TRUE(file.Write(base_ + "/c", "secret"));
    const char* saved = getenv("SNMPCONFPATH");
    // A copy is taken because the setenv and unsetenv below may invalidate the pointer getenv
    // returned.
    const std::string kept = saved != nullptr ? saved : "";
    setenv("SNMPCONFPATH", "/etc/x:/home/y", 1);
    // The directory goes behind the paths already set. The variable was changed after Write, so
    // the environment has to be worked out at each call and not stored by Write.
    EXPECT_EQ(
        file.ChildEnvironment(),
        (std::map<std::string, std::string>{{"SNMPCONFPATH", "/etc/x:/home/y:" + base_ + "/c"}}));
    unsetenv("SNMPCONFPATH");
    // With no SNMPCONFPATH to extend, the directory is handed over in SNMP_PERSISTENT_DIR instead,
    // since setting SNMPCONFPATH would replace net-snmp's default search list.
    EXPECT_EQ(file.ChildEnvironment(),
              (std::map<std::string, std::string>{{"SNMP_PERSISTENT_DIR", base_ + "/c"}}));
    // If the variable was unset at the start, the unsetenv above has already restored that state.
    if (saved != nullptr)
        setenv("SNMPCONFPATH", kept.c_str(), 1);
}

}  // namespace
