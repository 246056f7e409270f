// Two linked pseudo-terminals made by socat, standing in for a serial line:
// a daemon opens one end as its serial port (for example the root-tree path
// <root>/dev/ttyHSL0), a simulated device or a test opens the other.
#pragma once

#include <string>

#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace gwtest {

class PtyPair {
  public:
    PtyPair() = default;
    ~PtyPair();  // always stops socat
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Starts `socat -d -d pty,raw,echo=0,link=<a> pty,raw,echo=0,link=<b>`
    // (parent directories of the links are created) and waits until both
    // links exist and socat runs its transfer loop. Returns false (with a gtest
    // failure) otherwise.
    bool Start(const std::string& link_a, const std::string& link_b,
               milliseconds timeout = kMustCome);
    void Stop();
    bool Running();

    const std::string& A() const { return a_; }
    const std::string& B() const { return b_; }

  private:
    std::string a_;
    std::string b_;
    Process socat_;
};

// Opens a serial-like path (a pty end) raw, non-blocking, read/write; returns
// the descriptor or -1. The caller closes it.
int OpenRawTty(const std::string& path);

}  // namespace gwtest
