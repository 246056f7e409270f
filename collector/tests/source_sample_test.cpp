// The standard record of each source that the start-up column check packs:
// it must be a record the ring writer takes under every identifier setting,
// or the check has no count to compare.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "collector/corvane_types.h"
#include "collector/ring_writer.h"
#include "collector/source_info.h"

namespace {

TEST(SourceSampleRecord, EverySourcesSampleIsPackedUnderEveryIdentifierSetting) {
    auto s = std::make_unique<CorvaneMainStructure>();
    const std::string read_time = "2024-05-01 10:00:00";
    for (int site : {0, 1}) {
        for (int device : {0, 1}) {
            s->CorvaneSiteConfig.i32_SiteIDEnable = site;
            s->CorvaneSiteConfig.i32_DeviceIDEnable = device;
            for (int i = 0; i < kSourceCount; ++i) {
                const Source src = static_cast<Source>(i);
                SCOPED_TRACE(std::string(SourceInfo(src).name) + " SiteIDEnable " +
                             std::to_string(site) + " DeviceIDEnable " + std::to_string(device));
                const std::string sample = SourceSampleRecord(src, s->CorvaneSiteConfig);
                CorvaneWriteArgs args({sample, read_time});
                std::vector<DbValue> values;
                std::string error;
                EXPECT_TRUE(PackCorvaneDBWriteRecord(s.get(), src, args, 1, &values, &error))
                    << error;
            }
        }
    }
}

// The producers write the identifiers of the file the collector shares with
// them: one that holds `","` gives one value more in each record that
// carries it, and so in the count the start-up check compares.
TEST(SourceSampleRecord, IdentifiersAreThoseOfTheSharedFile) {
    auto s = std::make_unique<CorvaneMainStructure>();
    s->CorvaneSiteConfig.i32_SiteIDEnable = 1;
    s->CorvaneSiteConfig.i32_DeviceIDEnable = 1;
    const auto count = [&](Source src) {
        const std::string sample = SourceSampleRecord(src, s->CorvaneSiteConfig);
        const std::string read_time = "t";
        CorvaneWriteArgs args({sample, read_time});
        std::vector<DbValue> values;
        std::string error;
        EXPECT_TRUE(PackCorvaneDBWriteRecord(s.get(), src, args, 1, &values, &error)) << error;
        return values.size();
    };
    for (int i = 0; i < kSourceCount; ++i) {
        const Source src = static_cast<Source>(i);
        SCOPED_TRACE(SourceInfo(src).name);
        s->CorvaneSiteConfig.i8_SiteID = "S1";
        s->CorvaneSiteConfig.i8_DeviceID = "D1";
        const size_t plain = count(src);
        s->CorvaneSiteConfig.i8_SiteID = "S\",\"1";
        s->CorvaneSiteConfig.i8_DeviceID = "D\",\"1";
        EXPECT_EQ(count(src), plain + (src == Source::kAIO ? 0 : 1));
    }
}

}  // namespace
