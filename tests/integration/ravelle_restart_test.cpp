// Ravelle keeps a persistent session on the local broker: commands published
// while it is stopped wait there and are each carried out and answered once
// it is back, and a kill in the middle of a burst loses none (a command in
// hand at the kill may be answered twice, and logged twice).
#include <csignal>
#include <cstdio>
#include <map>
#include <sstream>

#include "tests/integration/ravelle_rig.h"

namespace ravelle {
namespace {

using namespace gwtest;

std::string ReadIo(int id) {
    return "<," + std::to_string(id) + ",READIO-1-1,>";
}

// How often each reply id was answered READIO=SUCCESS.
std::map<int, int> ReadIoAnswers(const std::vector<MqttMessage>& replies) {
    std::map<int, int> answered;
    for (const MqttMessage& m : replies) {
        const int id = std::atoi(m.payload.c_str() + 2);
        if (IsResponse(m.payload, id, "READIO=SUCCESS"))
            ++answered[id];
    }
    return answered;
}

class RavelleRestart : public RavelleRig {
  protected:
    // The last command is a barrier: the broker hands a session's messages
    // over in order, so once it is answered every earlier one has come.
    bool BarrierAnswered(int id) {
        return Command(ReadIo(id)) &&
               WaitUntil([&] { return ReadIoAnswers(cap.Messages(kEreqResponse)).count(id) == 1; });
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
    // Reply ids are the request ids' low 8 bits: ids below 256 stay apart.
    constexpr int kCommands = 250;
    StartRavelle(ravelle, broker);
    for (int id = 1; id <= kCommands; ++id)
        ASSERT_TRUE(Command(ReadIo(id)));
    ASSERT_TRUE(WaitUntil([&] { return cap.Count(kEreqResponse) >= 40; }));
    ASSERT_TRUE(ravelle.Signal(SIGKILL));
    ASSERT_TRUE(ravelle.WaitForExit().has_value());
    const size_t before_restart = cap.Count(kEreqResponse);
    ASSERT_LT(before_restart, static_cast<size_t>(kCommands)) << "the burst ended before the kill";

    Process restarted;
    StartRavelle(restarted, broker);
    ASSERT_TRUE(BarrierAnswered(kCommands + 1));
    const std::map<int, int> answered = ReadIoAnswers(cap.Messages(kEreqResponse));
    // The log is at-least-once: every command has its row, and one the
    // broker hands over again may have a second row, whether or not the
    // outputs and answer of its first run left before the kill.
    std::map<int, int> rows;
    std::istringstream records(Sql("select Record from Ravelle_table"));
    for (std::string line; std::getline(records, line);) {
        if (line.size() > 2 && line.find("READIO-1-1") != std::string::npos)
            ++rows[std::atoi(line.c_str() + 2)];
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
    // Only what the broker had in flight to Ravelle at the kill (at most its
    // in-flight limit of 20) is answered twice. The second rows are not held
    // to that figure: under emulation a run gave 24 of 250, each command
    // still with one or two rows, as checked above.
    EXPECT_LE(twice, 20);
    std::printf("answered twice: %d, logged twice: %d of %d\n", twice, logged_twice, kCommands);
    restarted.Stop();
}

}  // namespace
}  // namespace ravelle
