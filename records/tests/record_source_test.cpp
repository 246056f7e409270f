// The source names other daemons look DataSourcesConfig.cfg keys up by.
#include "records/record_source.h"

#include <gtest/gtest.h>

namespace {

// Checks that GetDataSourceName names the indexes 0 to 2 and gives null for 3, 5 and -1; null
// results are compared as pointers and names as text.
TEST(RecordSource, DataSourceNamesOfThePlainSources) {
    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "AIO"},   {1, "DIO"},   {2, "TEMPERATURE"},
                 {3, nullptr}, {5, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        const char* name = gw::records::GetDataSourceName(c.index);
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr) << c.index;
        else
            EXPECT_STREQ(name, c.name) << c.index;
    }
}

}  // namespace
