#include "io/rtu_frame_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

namespace {

// A frame written whole into a pipe, read with a buffer of the protocol's
// largest frame: the reader stores at most that many bytes, never one past
// them, and tells a longer frame as overlong.
TEST(RtuFrameReader, StoresAtMostTheCapacityAndTellsALongerFrame) {
    struct Case {
        size_t sent;
        int stored;
        bool overlong;
    };
    const Case cases[] = {
        {8, 8, false},
        {gw::io::kMaxRtuFrame - 1, static_cast<int>(gw::io::kMaxRtuFrame) - 1, false},
        {gw::io::kMaxRtuFrame, static_cast<int>(gw::io::kMaxRtuFrame), false},
        {gw::io::kMaxRtuFrame + 1, static_cast<int>(gw::io::kMaxRtuFrame), true},
        {300, static_cast<int>(gw::io::kMaxRtuFrame), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::vector<uint8_t> frame(c.sent);
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<uint8_t>(i);
        ASSERT_EQ(write(fds[1], frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        // The bytes past the capacity are a guard the reader must leave alone.
        std::vector<uint8_t> buffer(gw::io::kMaxRtuFrame + 16, 0xA5);
        bool overlong = !c.overlong;
        const int n = gw::io::ReadRtuFrame(fds[0], buffer.data(), gw::io::kMaxRtuFrame, 1000, 20000,
                                           &overlong);
        EXPECT_EQ(n, c.stored);
        EXPECT_EQ(overlong, c.overlong);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(buffer[i], static_cast<uint8_t>(i)) << "byte " << i;
        for (size_t i = gw::io::kMaxRtuFrame; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xA5) << "written past the capacity at " << i;
        close(fds[0]);
        close(fds[1]);
    }
}

}  // namespace
