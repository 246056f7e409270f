// The numbers of a request text: whole decimal fields only.
#include "records/request_text.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestText, NumbersStopAtTheFirstFieldThatIsNotAWholeNumber) {
    using V = std::vector<int32_t>;
    const struct {
        const char* payload;
        V numbers;
    } cases[] = {
        {"<,14,5,1,1,>", V{14, 5, 1, 1}},
        {"<,13, 7 ,1,>", V{13, 7, 1}},
        {"<,13,-3,1,>", V{13, -3, 1}},
        {"<,13,7x,1,>", V{13}},
        {"<,13,,1,>", V{13}},
        {"<,13,1.5,1,>", V{13}},
        {"<,13,99999999999,1,>", V{13}},
        {"<,14,1,2,3,4,5,6,>", V{14, 1, 2, 3}},
        {"<", V{}},
        {"", V{}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gw::records::RequestNumbers(c.payload, 4), c.numbers) << c.payload;
    }
}

}  // namespace
