// What the I/O services' rigs (digital I/O, analog input) share: a root tree,
// a broker, a capture client, and the service started and waited for. Each
// rig lays out its own files and topics in its SetUp.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/gwtest.h"

namespace iosvctest {

// Bytes the process has written to its standard output and error so far.
inline long long OutputBytes(const gwtest::Process& p) {
    struct stat out {};
    struct stat err {};
    const long long o = stat(p.StdoutPath().c_str(), &out) == 0 ? out.st_size : 0;
    const long long e = stat(p.StderrPath().c_str(), &err) == 0 ? err.st_size : 0;
    return o + e;
}

// A daemon that lacks a file or a key neither spins nor floods its output:
// over `span` of its running loop it stays below a quarter of a core and
// 256 KB of output, and it is still running. A loop without a pause takes a
// whole core and writes megabytes in that time.
inline void ExpectNeitherSpinsNorFloods(gwtest::Process& p,
                                        std::chrono::milliseconds span = std::chrono::seconds(4)) {
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    const long long output_before = OutputBytes(p);
    const long before = gwtest::CpuTicks(p.Pid());
    ASSERT_GE(before, 0) << "the daemon has ended";
    std::this_thread::sleep_for(span);
    const long after = gwtest::CpuTicks(p.Pid());
    ASSERT_GE(after, 0) << "the daemon has ended";
    const long long written = OutputBytes(p) - output_before;
    EXPECT_LT(after - before, ticks_per_second * span.count() / 1000 / 4)
        << "processor ticks over " << span.count() << " ms";
    EXPECT_LT(written, 256 * 1024) << "bytes of output over " << span.count() << " ms";
}

// The first byte of `text` that is neither printable ASCII nor a line end or
// tab, with the text around it; empty when there is none. A daemon's output
// with such a byte (a record's closing NUL, a raw binary payload) is binary
// to grep and garbles a terminal.
inline std::string FirstInvisibleByte(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c >= 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            const size_t from = i < 120 ? 0 : i - 120;
            return std::string("byte ") + code + " at " + std::to_string(i) +
                   " after: " + text.substr(from, i - from);
        }
    }
    return "";
}

// `text` without the setting `key` (its line "key = value;").
inline std::string WithoutKey(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string out;
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line.compare(start, key.size(), key) == 0) {
            const size_t after = line.find_first_not_of(" \t", start + key.size());
            if (after != std::string::npos && (line[after] == '=' || line[after] == ':')) {
                continue;
            }
        }
        out += line + "\n";
    }
    return out;
}

// Removes the setting `key` from the board file `file` of `root`.
inline bool RemoveKey(const gwtest::TempRoot& root, const std::string& file,
                      const std::string& key) {
    const auto text = root.Read(file);
    return text && root.Write(file, WithoutKey(*text, key)) &&
           !root.GetConfigValue(file, key).has_value();
}

// What a daemon prints about a file it cannot read, and about a file that
// lacks `key` (the first or only key named).
inline std::string CannotRead(const char* daemon, const gwtest::TempRoot& root,
                              const std::string& file) {
    return std::string(daemon) + ": cannot read " + root.Path(file) + " (below GATEWAY_ROOT " +
           root.Dir() + ")";
}
inline std::string HasNo(const char* daemon, const gwtest::TempRoot& root, const std::string& file,
                         const std::string& key) {
    return std::string(daemon) + ": " + root.Path(file) + " (below GATEWAY_ROOT " + root.Dir() +
           ") has no " + key;
}
inline std::string FloorWarning(const char* daemon, const std::string& key) {
    return std::string("Warning: ") + daemon + ": " + key + " is not set above 0 in ";
}

// Starts `daemon` (through `start`, which waits until it is ready) twice:
// without its generic file, then with the file but without its loop key.
// Each time it names the file (and the key) with where it looked, warns that
// the loop pauses at the floor, neither spins nor floods its output, and
// `still_serves` shows that its loop runs.
inline void ExpectMissingGenericFileOrLoopKeyHandled(
    const gwtest::TempRoot& root, const char* daemon, const char* generic, const char* loop_key,
    const std::function<void(gwtest::Process&)>& start, const std::function<void()>& still_serves) {
    const std::optional<std::string> kept = root.Read(generic);
    ASSERT_TRUE(kept.has_value());
    for (const bool whole_file : {true, false}) {
        SCOPED_TRACE(std::string("without ") + (whole_file ? generic : loop_key));
        if (whole_file) {
            ASSERT_EQ(unlink(root.Path(generic).c_str()), 0);
        } else {
            ASSERT_TRUE(root.Write(generic, *kept));
            ASSERT_TRUE(RemoveKey(root, generic, loop_key));
        }
        gwtest::Process p;
        start(p);
        EXPECT_TRUE(p.WaitForOutputLine(whole_file ? CannotRead(daemon, root, generic)
                                                   : HasNo(daemon, root, generic, loop_key)));
        EXPECT_TRUE(p.WaitForOutputLine(FloorWarning(daemon, loop_key) + root.Path(generic)));
        ExpectNeitherSpinsNorFloods(p);
        still_serves();
        ASSERT_TRUE(p.Stop().has_value());
    }
}

class IoServiceRig : public ::testing::Test {
  protected:
    explicit IoServiceRig(const char* program) : program_(program) {}

    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }

    // Starts the service and waits until it is subscribed and its loop runs.
    void Start(gwtest::Process& p) {
        ASSERT_TRUE(p.Start(program_));
        ASSERT_TRUE(gwtest::WaitReady(p, {nullptr, &broker}));
    }

    bool Publish(const std::string& topic, const std::string& payload) {
        return cap.Publish(topic, payload, 1);
    }

    // The payload of the next message on `topic`, or "<none>".
    std::string Next(const std::string& topic) {
        auto m = cap.WaitFor(topic);
        return m ? m->payload : std::string("<none>");
    }

    gwtest::TempRoot root;
    gwtest::Broker broker;
    gwtest::MqttCapture cap;

  private:
    const char* program_;
};

}  // namespace iosvctest
