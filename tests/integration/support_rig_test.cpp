// Self-test of the integration test rig: the pieces every daemon test relies
// on must themselves be proven against the real programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

ino_t NetNamespaceOf(const std::string& proc_path) {
    struct stat st;
    return ::stat(proc_path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// True while `pid` runs (a zombie waiting for its reaper counts as ended).
bool Alive(pid_t pid) {
    const auto stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return false;
    const auto close_paren = stat->rfind(')');
    return close_paren != std::string::npos && close_paren + 2 < stat->size() &&
           (*stat)[close_paren + 2] != 'Z' && (*stat)[close_paren + 2] != 'X';
}

}  // namespace

// The broker runs in a namespace of the test's own; a client in the test and a
// client started as a child both reach it, and messages keep their bytes,
// QoS and retain flag, also across a broker restart.
TEST(SupportRig, BrokerAndCaptureInPrivateNamespace) {
    TempRoot root;
    const ino_t host_ns = NetNamespaceOf("/proc/self/ns/net");
    Broker broker;
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(InPrivateNetworkNamespace());
    EXPECT_NE(NetNamespaceOf("/proc/thread-self/ns/net"), host_ns);

    MqttCapture cap;
    ASSERT_TRUE(cap.Connect());
    ASSERT_TRUE(cap.Subscribe("IOCard1/K736/+/Test"));
    ASSERT_TRUE(cap.Subscribe("Retained/#", 1));

    const std::string binary("a,b\0c>", 6);
    ASSERT_TRUE(cap.Publish("IOCard1/K736/E/Test", binary, 1));
    ASSERT_TRUE(cap.Publish("IOCard1/K736/C/Other", "not subscribed"));
    ASSERT_TRUE(cap.Publish("IOCard1/K736/C/Test", "second", 0));
    auto first = cap.WaitFor("IOCard1/#");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->topic, "IOCard1/K736/E/Test");
    EXPECT_EQ(first->payload, binary);
    EXPECT_EQ(first->qos, 0);  // granted QoS of that subscription
    auto second = cap.WaitFor("IOCard1/#");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->payload, "second");
    // Everything the broker routed to the client has arrived behind a probe
    // of its own: nothing more, nothing of the topic it did not subscribe.
    ASSERT_TRUE(cap.Sync());
    EXPECT_FALSE(cap.WaitFor("IOCard1/#", milliseconds(0)).has_value());
    EXPECT_EQ(cap.Count("IOCard1/K736/C/Other"), 0u);
    EXPECT_EQ(cap.Count(), 2u);  // the probes are not recorded

    // A child process (as a daemon would be) reaches the same broker.
    Process pub;
    ASSERT_TRUE(pub.Start("mosquitto_pub", {"-h", "127.0.0.1", "-p", "1883", "-q", "1", "-r", "-t",
                                            "Retained/x", "-m", "from child"}));
    auto st = pub.WaitForExit();
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(st->Describe(), "exit 0") << pub.Stderr();
    auto retained = cap.WaitFor("Retained/x");
    ASSERT_TRUE(retained.has_value());
    EXPECT_EQ(retained->payload, "from child");
    EXPECT_EQ(retained->qos, 1);

    // After a restart the client reconnects and subscribes again by itself.
    cap.Clear();
    ASSERT_TRUE(broker.Restart());
    ASSERT_TRUE(cap.WaitConnected());
    ASSERT_TRUE(cap.Publish("IOCard1/K736/D/Test", "after restart", 1));
    auto again = cap.WaitFor("IOCard1/K736/D/Test");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->payload, "after restart");

    broker.Stop();
    EXPECT_FALSE(CanConnectTcp("127.0.0.1", 1883));
}

// The runner passes the root and TZ, collects output, reports exit codes and
// signals, and stops a child that ignores SIGTERM together with its children.
TEST(SupportRig, ProcessRunner) {
    TempRoot root;
    ASSERT_FALSE(root.Dir().empty());
    ASSERT_STREQ(std::getenv("GATEWAY_ROOT"), root.Dir().c_str());

    Process env;
    Process::Options options;
    options.env["EXTRA"] = "1";
    ASSERT_TRUE(env.Start("env", {}, options));
    auto st = env.WaitForExit();
    ASSERT_TRUE(st.has_value());
    EXPECT_TRUE(st->exited);
    EXPECT_EQ(st->code, 0);
    EXPECT_EQ(env.StdoutPath().rfind(root.Path("/testout/"), 0), 0u);
    EXPECT_NE(env.Stdout().find("GATEWAY_ROOT=" + root.Dir() + "\n"), std::string::npos);
    EXPECT_NE(env.Stdout().find("TZ=UTC\n"), std::string::npos);
    EXPECT_NE(env.Stdout().find("EXTRA=1\n"), std::string::npos);

    Process failing;
    ASSERT_TRUE(failing.Start("sh", {"-c", "echo oops >&2; exit 3"}));
    EXPECT_TRUE(failing.WaitForOutputLine("oops"));
    st = failing.WaitForExit();
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(st->Describe(), "exit 3");
    // The child is gone: waiting for text it never printed ends at once.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(failing.WaitForOutputLine("never", 60s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);

    // A stubborn child with a grandchild: Stop() ends both.
    Process stubborn;
    ASSERT_TRUE(
        stubborn.Start("sh", {"-c", "trap '' TERM; sleep 60 & echo child $!; wait; echo done"}));
    ASSERT_TRUE(stubborn.WaitForOutputLine("child "));
    const std::string out = stubborn.Stdout();
    const pid_t grandchild = std::atoi(out.substr(out.find("child ") + 6).c_str());
    ASSERT_GT(grandchild, 0);
    ASSERT_TRUE(Alive(grandchild));
    EXPECT_FALSE(stubborn.WaitForExit(100ms).has_value());
    st = stubborn.Stop(300ms);
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(st->Describe(), "signal 9 (Killed)");
    EXPECT_TRUE(WaitUntil([&] { return !Alive(grandchild); }));
    EXPECT_FALSE(stubborn.Signal(SIGTERM));

    Process sleeper;
    ASSERT_TRUE(sleeper.Start("sleep", {"60"}));
    ASSERT_TRUE(sleeper.Signal(SIGBUS));
    st = sleeper.WaitForExit();
    ASSERT_TRUE(st.has_value());
    EXPECT_FALSE(st->exited);
    EXPECT_EQ(st->signal, SIGBUS);
}

// Bytes written at one end of a pty pair come out at the other, both ways,
// with one end placed in the root tree as a serial port would be.
TEST(SupportRig, PtyPairPassesBytes) {
    TempRoot root;
    PtyPair pty;
    ASSERT_TRUE(pty.Start(root.Path("/dev/ttyHSL0"), root.Path("/dev/ttyHSL0.sim")));
    const std::string frame("\x01\x03\x00\x00\x00\x02\xc4\x0b", 8);
    for (int round = 0; round < 2; ++round) {  // the port is closed and opened again
        const int a = OpenRawTty(pty.A());
        const int b = OpenRawTty(pty.B());
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
            ASSERT_EQ(::write(from, frame.data(), frame.size()),
                      static_cast<ssize_t>(frame.size()));
            std::string got;
            WaitUntil([&] {
                char buf[64];
                const ssize_t n = ::read(to, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<size_t>(n));
                return got.size() >= frame.size();
            });
            EXPECT_EQ(got, frame);
        }
        ::close(a);
        ::close(b);
    }
    pty.Stop();
    EXPECT_FALSE(root.Exists("/dev/ttyHSL0"));
}

// The root tree: config copied, board directories made, settings edited in
// place, and everything gone (with GATEWAY_ROOT restored) afterwards.
TEST(SupportRig, TempRootTree) {
    std::string dir;
    {
        TempRoot root;
        dir = root.Dir();
        EXPECT_LE(dir.size(), 13u);  // short: socket paths must fit in 107 bytes
        for (const char* d : {"/tmp/Log", "/var/lib/logrotate", "/sys/class/gpio", "/dev"})
            EXPECT_TRUE(root.Exists(d)) << d;
        ASSERT_TRUE(root.Write("/root/X/etc/Config/X.cfg",
                               "# sample\n"
                               "Port = 1883;  # broker port\n"
                               "  Name = \"a;b\"; // quoted ';'\n"
                               "group = {\n"
                               "  Port = 7;\n"
                               "};\n"
                               "Plain = 5\n"));
        struct Case {
            const char* key;
            const char* value;
            int changed;
        };
        for (const Case& c : {Case{"Port", "1502", 2}, Case{"Name", "\"x\"", 1},
                              Case{"Plain", "6", 1}, Case{"Missing", "1", 0}})
            EXPECT_EQ(root.SetConfigValue("/root/X/etc/Config/X.cfg", c.key, c.value), c.changed)
                << c.key;
        EXPECT_EQ(root.SetConfigValue("/root/X/etc/Config/X.cfg", "Added", "\"y\"", true), 1);
        EXPECT_EQ(*root.Read("/root/X/etc/Config/X.cfg"),
                  "# sample\n"
                  "Port = 1502;  # broker port\n"
                  "  Name = \"x\"; // quoted ';'\n"
                  "group = {\n"
                  "  Port = 1502;\n"
                  "};\n"
                  "Plain = 6\n"
                  "Added = \"y\";\n");
        EXPECT_EQ(root.GetConfigValue("/root/X/etc/Config/X.cfg", "Name"), "\"x\"");
        EXPECT_FALSE(root.GetConfigValue("/root/X/etc/Config/X.cfg", "sample").has_value());
        // Every board directory of config/ is copied, modes kept.
        std::error_code ec;
        for (const auto& e :
             std::filesystem::recursive_directory_iterator(SourcePath("config"), ec)) {
            const auto rel = std::filesystem::relative(e.path(), SourcePath("config"));
            if (rel.begin()->string() == rel.string() && !e.is_directory())
                continue;
            struct stat src, dst;
            ASSERT_EQ(::lstat(e.path().c_str(), &src), 0);
            ASSERT_EQ(::lstat(root.Path("/" + rel.string()).c_str(), &dst), 0) << rel;
            EXPECT_EQ(src.st_mode, dst.st_mode) << rel;
        }
    }
    EXPECT_NE(::access(dir.c_str(), F_OK), 0);
    EXPECT_EQ(std::getenv("GATEWAY_ROOT"), nullptr);
}
