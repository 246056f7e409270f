// The HealthEvent text field by field, at the edges of each field's range.
#include "records/health_event.h"

#include <gtest/gtest.h>

namespace gw::records {
namespace {

TEST(HealthEvent, TextForEachFieldRange) {
    const struct {
        HealthEventPubData event;
        const char* text;
    } cases[] = {
        // The analog converter failing, then reading again.
        {{1, 101, 1, "2024-03-04 10:20:30"}, "\"<\",1,101,1,\"2024-03-04 10:20:30\",\">\""},
        {{1, 101, 0, "2024-03-04 10:20:31"}, "\"<\",1,101,0,\"2024-03-04 10:20:31\",\">\""},
        // One-byte fields print as numbers up to 255, the code as a signed
        // 32-bit number.
        {{255, -2147483647 - 1, 200, "1999-12-31 23:59:59"},
         "\"<\",255,-2147483648,200,\"1999-12-31 23:59:59\",\">\""},
        {{0, 2147483647, 0, ""}, "\"<\",0,2147483647,0,\"\",\">\""},
    };
    for (const auto& c : cases) {
        // Compared as whole texts: a terminating zero would not match.
        EXPECT_EQ(PackHealthEventData(c.event), std::string(c.text));
    }
}

}  // namespace
}  // namespace gw::records
