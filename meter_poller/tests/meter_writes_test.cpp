// The write request as the poller takes it: what the numbers name is checked
// before the values, and a text is written only when it is wholly the form.
#include "meter_poller/meter_writes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gw::meter {
namespace {

class WriteRequestParse : public ::testing::Test {
  protected:
    void SetUp() override {
        RS485PortConfig& line1 = params_->RS485PortConfig[0];
        line1.i32_NumberOfMeters = 2;
        line1.Meters[0].SlaveID = 1;
        line1.Meters[1].SlaveID = 2;
    }

    // The refusal (empty when accepted) and what the poller printed.
    std::string Parse(const std::string& text, WriteRequest& request, std::string& printed) {
        ::testing::internal::CaptureStdout();
        const std::string why = ParseWriteRequest(*params_, text, request);
        printed = ::testing::internal::GetCapturedStdout();
        return why;
    }

    std::unique_ptr<SendParams> params_ = std::make_unique<SendParams>();
};

TEST_F(WriteRequestParse, RefusalsComeInTheirOrderAndOnlyWholeTextsAreWritten) {
    const struct {
        const char* text;
        std::string why;
    } cases[] = {
        // What the numbers name goes before a fault among the values.
        {"<,1,3,1,6,40001,1,ZZ>", "line 3 is neither 1 nor 2"},
        {"<,1,1,7,6,40001,1,>", "no meter of line 1 has slave address 7"},
        {"<,1,1,1,3,40001,1,5,ZZ>", "function code 3 is not 5, 6, 15 or 16"},
        {"<,1,1,1,16,40001,0>", "count 0 is outside 1..150"},
        // Numbers read by the strict rule: a loose one is no write request.
        {"<,1,1x,1,6,40001,1,5>",
         "not a write request: six whole numbers must follow the start mark"},
        {"<,1, 1,1,6,40001,1,5>",
         "not a write request: six whole numbers must follow the start mark"},
        {"[,1,1,1,6,40001,1,5>",
         "not a write request: six whole numbers must follow the start mark"},
        // Every value is checked, also beyond the count.
        {"<,1,1,1,6,40001,1,5,ZZ>", "value field 2 is not hexadecimal 0..FFFF"},
        {"<,1,1,1,16,40001,3,5,,6>", "value field 2 is empty"},
        {"<,1,1,1,6,40001,1,5", "value field 1 is not closed by the end mark"},
        {"<,1,1,1,16,40001,2>", "no value to write"},
    };
    for (const auto& c : cases) {
        WriteRequest request;
        std::string printed;
        EXPECT_EQ(Parse(c.text, request, printed), c.why) << c.text;
    }
}

TEST_F(WriteRequestParse, FewerValuesThanTheCountWriteTheValuesGiven) {
    WriteRequest request;
    std::string printed;
    ASSERT_EQ(Parse("<,13,1,2,16,40031,3,5,fF>", request, printed), "");
    EXPECT_EQ(request.req_id, 13);
    EXPECT_EQ(request.meter, 2);
    EXPECT_EQ(request.count, 3);
    EXPECT_EQ(request.values, (std::vector<uint16_t>{5, 0xFF}));
    EXPECT_NE(printed.find("DataForMode2[1]=FF\nNot enough tokens in the input string.\n"),
              std::string::npos)
        << printed;
    // No value at all: the same line, then the refusal.
    EXPECT_EQ(Parse("<,1,1,1,16,40001,2,>", request, printed), "no value to write");
    EXPECT_NE(printed.find("Not enough tokens in the input string."), std::string::npos);
    // A value that is not one is no shortage of values.
    EXPECT_EQ(Parse("<,1,1,1,16,40001,2,5,ZZ>", request, printed),
              "value field 2 is not hexadecimal 0..FFFF");
    EXPECT_EQ(printed.find("Not enough tokens"), std::string::npos) << printed;
}

}  // namespace
}  // namespace gw::meter
