// Read and write requests told apart by their form.
#include "meter_poller/request_fields.h"

#include <gtest/gtest.h>

namespace gw::meter {
namespace {

TEST(RequestForm, FourFieldsReadSevenOrMoreWrite) {
    struct Case {
        const char* payload;
        bool read;
        bool write;
    } cases[] = {
        {"<,12,20,1,5,>", true, false},
        {"<,0,1,9999,>", false, false},
        {"<,9,1,5,16,100,2,10,20>", false, true},
        {"<,10,1,2,6,40021,1,BEEF>", false, true},
        {"<,1,1,1,16,40001,2,>", false, false},  // no value: the write handler refuses it
        {"", false, false},
        {"<,12,20,1,5,6,>", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsReadRequestForm(c.payload), c.read) << c.payload;
        EXPECT_EQ(IsWriteRequestForm(c.payload), c.write) << c.payload;
    }
}

}  // namespace
}  // namespace gw::meter
