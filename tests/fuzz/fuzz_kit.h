// What every fuzz target shares: a check that stops the run on a broken
// rule (libFuzzer keeps the input that broke it), and a quiet stdout for
// targets whose product code prints.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace gwfuzz {

inline void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The product's readers print as they go; a fuzz run has no use for it.
inline void QuietStdout() {
    Require(std::freopen("/dev/null", "w", stdout) != nullptr);
}

}  // namespace gwfuzz
