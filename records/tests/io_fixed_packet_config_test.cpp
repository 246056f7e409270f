// FixedPacketConfig.cfg as the I/O services read it: IMEINo in the form the
// shipped file and the other readers use (a text), and in an older file's.
#include "records/io_fixed_packet_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/core/scratch_root.h"

namespace gw::records {
namespace {

TEST(IoFixedPacketConfig, ImeiIsTakenAsText) {
    unsetenv("GATEWAY_ROOT");
    gwtest::ScratchDir dir;
    struct Case {
        const char* text;
        const char* imei;
    };
    const Case cases[] = {
        {"IMEINoEnable = 1;\nIMEINo = \"356938035643809\";\n", "356938035643809"},
        {"IMEINoEnable = 1;\nIMEINo = 12345;\n", "12345"},
        {"IMEINoEnable = 1;\n", ""},
        {"IMEINoEnable = 0;\nIMEINo = \"356938035643809\";\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IoFixedPacketConfig config;
        ASSERT_EQ(ReadFixedPacketConfig(&config, dir.File("FixedPacketConfig.cfg", c.text)), 0);
        EXPECT_EQ(config.IMEINo, c.imei);
    }
}

}  // namespace
}  // namespace gw::records
