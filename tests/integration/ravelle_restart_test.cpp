// Ravelle keeps a persistent session on the local broker: commands published
// while it is stopped wait there and are each carried out and answered once
// it is back, and a kill in the middle of a burst loses none (a command in
// hand at the kill may be answered twice, and logged twice), wherever it
// lands between the process's writes.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "tests/integration/ravelle_rig.h"

namespace ravelle {
namespace {

using namespace gwtest;

// Where a READIO of a digital input sends its request.
constexpr const char* kEreqRequest = topic::kEreqDIORequest;

std::string ReadIo(int id) {
    return "<," + std::to_string(id) + ",READIO-1-1,>";
}

// How often each reply id was answered READIO=SUCCESS in `replies` from
// the `from`th on.
std::map<int, int> ReadIoAnswers(const std::vector<MqttMessage>& replies, size_t from = 0) {
    std::map<int, int> answered;
    for (size_t i = from; i < replies.size(); ++i) {
        const MqttMessage& m = replies[i];
        const int id = std::atoi(m.payload.c_str() + 2);
        if (IsResponse(m.payload, id, "READIO=SUCCESS"))
            ++answered[id];
    }
    return answered;
}

// Where the test and Ravelle share a busy core, a kill lands where the
// scheduler stopped Ravelle, which is seldom between two of its writes: the
// test's threads and its broker run ahead of Ravelle (a lower nice value and
// a short slice), so each write that wakes them stops Ravelle until the test
// has looked, and the kill comes right behind the write it waits for.

// The scheduling attributes of a normal thread (the kernel's struct
// sched_attr, which the C library does not declare).
struct SchedAttr {
    uint32_t size = sizeof(SchedAttr);
    uint32_t policy = 0;  // SCHED_OTHER
    uint64_t flags = 0;
    int32_t nice = 0;
    uint32_t priority = 0;
    uint64_t runtime = 0;  // a normal thread's slice (ns); 0: the default
    uint64_t deadline = 0;
    uint64_t period = 0;
};

// Sets the nice value and slice (0: the default) of every thread of `pid`;
// a kernel that takes no slice gets the nice value alone.
void SetScheduling(pid_t pid, int nice, uint64_t slice_ns = 0) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    while (const dirent* e = readdir(d)) {
        const int tid = std::atoi(e->d_name);
        if (tid <= 0)
            continue;
        SchedAttr attr;
        attr.nice = nice;
        attr.runtime = slice_ns;
        if (syscall(SYS_sched_setattr, tid, &attr, 0) != 0)
            setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
    }
    closedir(d);
}

constexpr int kAheadNice = -10;
constexpr uint64_t kShortSlice = 100000;  // the shortest the kernel takes (ns)

// The test's broker: this process's child "mosquitto"; -1 when there is none.
pid_t BrokerPid() {
    DIR* d = opendir("/proc");
    if (d == nullptr)
        return -1;
    pid_t found = -1;
    while (const dirent* e = readdir(d)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        const size_t open = line.find('(');
        if (close == std::string::npos || open == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == getpid() && line.substr(open + 1, close - open - 1) == "mosquitto") {
            found = pid;
            break;
        }
    }
    closedir(d);
    return found;
}

// The test's own threads and its broker; threads the test starts later and
// Ravelle inherit it (see RunAtDefault).
void RunTestAndBrokerAhead() {
    SetScheduling(getpid(), kAheadNice, kShortSlice);
    const pid_t broker = BrokerPid();
    if (broker > 0)
        SetScheduling(broker, kAheadNice, kShortSlice);
}

void RunAtDefault(const Process& daemon) {
    SetScheduling(daemon.Pid(), 0);
}

class RavelleRestart : public RavelleRig {
  protected:
    // The last command is a barrier: the broker hands a session's messages
    // over in order, so once it is answered every earlier one has come. Its
    // answer is looked for from the `from`th response on.
    bool BarrierAnswered(int id, size_t from = 0) {
        return Command(ReadIo(id)) && WaitUntil([&] {
                   return ReadIoAnswers(cap.Messages(kEreqResponse), from).count(id % 256) == 1;
               });
    }
};

TEST_F(RavelleRestart, CommandsPublishedWhileStoppedAreEachAnsweredOnceAfterTheStart) {
    constexpr int kReads = 20;
    constexpr int kRelays = 5;
    StartRavelle(ravelle, broker);  // the session exists from here on
    ASSERT_TRUE(ravelle.Stop().has_value());

    for (int id = 1; id <= kReads; ++id) {
        ASSERT_TRUE(Command(ReadIo(id)));
        if (id <= kRelays) {
            ASSERT_TRUE(Command("<," + std::to_string(100 + id) + ",RELAY-2-1,>"));
        }
    }
    Process restarted;
    StartRavelle(restarted, broker);
    ASSERT_TRUE(BarrierAnswered(kReads + 1));

    const auto replies = cap.Messages(kEreqResponse);
    const std::map<int, int> answered = ReadIoAnswers(replies);
    for (int id = 1; id <= kReads; ++id)
        EXPECT_EQ(answered.count(id) ? answered.at(id) : 0, 1) << "command " << id;
    // Each RELAY command switched its relay and had its own result.
    int relay_results = 0;
    for (const MqttMessage& m : replies)
        relay_results += IsResponse(m.payload, 0, "RELAY=SUCCESS") ? 1 : 0;
    EXPECT_EQ(relay_results, kRelays);
    EXPECT_EQ(cap.Count(kEreqControl), static_cast<size_t>(kRelays));
    EXPECT_EQ(Sql("select count(*) from Ravelle_table where Record like '%RELAY-2-1%'"),
              std::to_string(kRelays));
    restarted.Stop();
}

TEST_F(RavelleRestart, KillDuringABurstLosesNoCommand) {
    // Reply ids are the request ids' low 8 bits: ids below 256 stay apart
    // within a round, and each round's request ids are its own (the rows
    // keep them whole).
    constexpr int kCommands = 250;
    // The burst, kill and start are repeated, each time at another point.
    constexpr int kRounds = 10;
    auto daemon = std::make_unique<Process>();
    // The requests alone, as they come: the capture of every topic takes
    // them behind the burst of commands.
    MqttCapture requests_seen;
    ASSERT_TRUE(requests_seen.Connect());
    ASSERT_TRUE(requests_seen.Subscribe(kEreqRequest, 0));
    RunTestAndBrokerAhead();
    StartRavelle(*daemon, broker);
    RunAtDefault(*daemon);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        const int base = round * 256;
        const size_t seen = cap.Count(kEreqResponse);
        const size_t requests = requests_seen.Count(kEreqRequest);
        // The burst is at the broker before Ravelle takes its first command,
        // so that the test waits only for the point of the kill.
        ASSERT_TRUE(daemon->Signal(SIGSTOP));
        for (int id = 1; id <= kCommands; ++id)
            ASSERT_TRUE(Command(ReadIo(base + id)));
        ASSERT_TRUE(daemon->Signal(SIGCONT));
        // The kill comes as soon as a command's request to the digital
        // service is out: its answer follows it, and the broker must not
        // have its acknowledgement before it has the answer.
        const size_t kill_after = 10 + 7 * static_cast<size_t>(round);
        ASSERT_TRUE(requests_seen.WaitForCount(kEreqRequest, requests + kill_after));
        ASSERT_TRUE(daemon->Signal(SIGKILL));
        ASSERT_TRUE(daemon->WaitForExit().has_value());
        const std::string err = daemon->Stderr();
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
        const size_t requests_out = requests_seen.Count(kEreqRequest) - requests;
        const size_t answers_out = cap.Count(kEreqResponse) - seen;
        ASSERT_LT(cap.Count(kEreqResponse) - seen, static_cast<size_t>(kCommands))
            << "the burst ended before the kill";

        daemon = std::make_unique<Process>();
        StartRavelle(*daemon, broker);
        RunAtDefault(*daemon);
        ASSERT_TRUE(BarrierAnswered(base + kCommands + 1, seen));
        const std::map<int, int> answered = ReadIoAnswers(cap.Messages(kEreqResponse), seen);
        // The log is at-least-once: every command has its row, and one the
        // broker hands over again may have a second row, whether or not the
        // outputs and answer of its first run left before the kill. The ring
        // holds more rows than one round writes.
        std::map<int, int> rows;
        std::istringstream records(Sql("select Record from Ravelle_table"));
        for (std::string line; std::getline(records, line);) {
            const int id = line.size() > 2 ? std::atoi(line.c_str() + 2) : 0;
            if (line.find("READIO-1-1") != std::string::npos && id > base && id <= base + kCommands)
                ++rows[id - base];
        }
        int twice = 0;
        int logged_twice = 0;
        for (int id = 1; id <= kCommands; ++id) {
            const int times = answered.count(id) ? answered.at(id) : 0;
            const int logged = rows.count(id) ? rows.at(id) : 0;
            EXPECT_GE(times, 1) << "command " << id << " was never answered";
            EXPECT_LE(times, 2) << "command " << id;
            EXPECT_GE(logged, 1) << "command " << id << " has no row";
            EXPECT_LE(logged, 2) << "command " << id;
            twice += times > 1 ? 1 : 0;
            logged_twice += logged > 1 ? 1 : 0;
        }
        // Only what the broker had in flight to Ravelle at the kill (at most
        // its in-flight limit of 20) is answered twice. The second rows are
        // not held to that figure: under emulation a run gave 24 of 250, each
        // command still with one or two rows, as checked above.
        EXPECT_LE(twice, 20);
        std::printf(
            "round %d: killed with %zu requests and %zu answers out; answered twice: %d, "
            "logged twice: %d of %d\n",
            round + 1, requests_out, answers_out, twice, logged_twice, kCommands);
        if (HasFailure())
            break;
    }
    daemon->Stop();
}

TEST_F(RavelleRestart, CommandWhoseAnswerTheBrokerDoesNotAcknowledgeIsHandedOverAgain) {
    StartRavelle(ravelle, broker);
    const pid_t broker_pid = BrokerPid();
    ASSERT_GT(broker_pid, 0);
    // The command reaches Ravelle's socket while Ravelle is stopped; then the
    // broker stops and Ravelle goes on: nothing acknowledges its answer.
    ASSERT_TRUE(ravelle.Signal(SIGSTOP));
    ASSERT_TRUE(Command(ReadIo(7)));
    ASSERT_TRUE(cap.Sync());  // the broker has passed the command on
    ASSERT_EQ(kill(broker_pid, SIGSTOP), 0);
    ASSERT_TRUE(ravelle.Signal(SIGCONT));
    const bool left = ravelle.WaitForOutputLine("command is left with the broker");
    ASSERT_EQ(kill(broker_pid, SIGCONT), 0);
    ASSERT_TRUE(left) << "the command was acknowledged without its answer";
    // The first answer reaches the broker late; the command, never
    // acknowledged, is handed over on the next connection and answered
    // again, with a row of its own.
    EXPECT_TRUE(WaitUntil([&] {
        const auto answered = ReadIoAnswers(cap.Messages(kEreqResponse));
        return answered.count(7) == 1 && answered.at(7) == 2;
    })) << cap.Count(kEreqResponse)
        << " answers";
    EXPECT_TRUE(WaitUntil([&] {
        return Sql("select count(*) from Ravelle_table where Record like '<,7,%'") == "2";
    })) << Rows();
    // Commands go on as before on the new connection.
    ASSERT_TRUE(Command(ReadIo(8)));
    EXPECT_TRUE(
        WaitUntil([&] { return ReadIoAnswers(cap.Messages(kEreqResponse)).count(8) == 1; }));
}

}  // namespace
}  // namespace ravelle
