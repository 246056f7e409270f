// Each source's record form as the collector reads it: what it gives back and
// what it refuses, with the reason. (What the producers write is read back by
// tests/roundtrip over their settings.)
#include "records/source_record.h"

#include <gtest/gtest.h>

namespace gw::records {
namespace {

const std::string kAio =
    "\"<\",\"K718\",0,5,55,\"1.23_4.56\",\"2024-05-01 10:00:00\",0,\"0000-00-00 00:00:00\",\">\"";
const std::string kMeterStored =
    "\"GW0001\",0,7,1,1,\"EM6400\",0,1,\"\",\"255\",\"40001\",\"3\",\"4\",\"<\","
    "\"0001-0002\",\">\",\"2024-05-01 10:00:00\",0,0,\"00\",\"00:00:00\",";

TEST(SourceRecord, FormsGiveBackRequestIdLineAndTransmitFields) {
    struct Case {
        Source source;
        std::string stored;
        int32_t request_id;
        int32_t line;
        size_t values;
    };
    const Case cases[] = {
        {kAIO, kAio, 5, 0, 10},
        // The alarm record's type between double quotes; a status with hex letters.
        {kAIO, "\"[\",\"K718\",\"2\",2000,0a,\"\",\"t\",0,\"0000-00-00 00:00:00\",\"]\"", 2000, 0,
         10},
        {kDIO, "\"<\",\"\",2,-2147483648,\"99\",\"1-0\",\"t\",0,\"00/00/00 00:00:00\",\">\"",
         INT32_MIN, 0, 10},
        {kTemperature, "\",\",\"D,1\",0,2147483647,\"99\",\"21.5--\",\"t\",0,\"x\",\",\"",
         INT32_MAX, 0, 10},
        {kRS485, kMeterStored, 7, 1, 21},
        // Without the DeviceID field; a "," block separator inside the values.
        {kRS485,
         "0,8,2,1,\"M\",0,1,\"\",\"255\",\"1\",\"3\",\"4\",\"<\",\"1-2,3-4\",\">\",\"t\",0,0,"
         "\"00\",\"00:00:00\",",
         8, 2, 20},
        {kRS232,
         "\"SITE\",0,8,1,1,\"M\",0,1,\"255\",\"40001\",\"3\",\"2\",\"<\",\"01-02\",\">\",\"t\","
         "\"00\",\"00:00:00\"",
         8, 1, 18},
        {kSNMP,
         "0,9,1,3,\"UPS1\",\"ups\",\"10.0.0.5\",161,\"255\",\"<\",\"a:2\",\">\",\"t\",\"00\","
         "\"00:00:00\"",
         9, 1, 15},
        // The data between the register marks written as several texts (a
        // block separator or failure text of ","): one value each.
        {kRS485,
         "\"GW0001\",0,7,1,1,\"EM6400\",0,1,\"\",\"255\",\"40001\",\"3\",\"4\",\"<\","
         "\"40001-2-1-2\",\"40003-2-3-4\",\"\",\">\",\"t\",0,0,\"00\",\"00:00:00\",",
         7, 1, 23},
        {kRS232,
         "0,8,1,1,\"M\",0,1,\"0\",\"40001\",\"3\",\"1\",\"<\",\"\",\"-\",\"\",\">\",\"t\",\"00\","
         "\"00:00:00\"",
         8, 1, 19},
        {kSNMP,
         "0,9,1,3,\"U\",\"u\",\"i\",161,\"0\",\"<\",\"\",\"-\",\"\",\">\",\"t\",\"00\","
         "\"00:00:00\"",
         9, 1, 17},
        // A configured text that holds `","` (a model, an SNMP device's name
        // and type, an identifier or device id) takes the texts up to the
        // next bare field; between the register marks a bare number (a block
        // separator or failure text such as `",5,"`) is data: one value each.
        {kRS485,
         "\"GW0001\",0,7,1,1,\"EM\",\"6400\",0,1,\"\",\"255\",\"40001\",\"3\",\"4\",\"<\","
         "\"0001-0002\",\">\",\"2024-05-01 10:00:00\",0,0,\"00\",\"00:00:00\",",
         7, 1, 22},
        {kRS485,
         "\"GW\",\"0001\",0,7,2,1,\"EM\",0,1,\"\",\"255\",\"40001\",\"3\",\"4\",\"<\",\"1-2\",5,"
         "\"3-4\",-1.5,\">\",\"t\",0,0,\"00\",\"00:00:00\",",
         7, 2, 25},
        {kRS232,
         "0,8,1,1,\"M\",\"x\",0,1,\"0\",\"40001\",\"3\",\"1\",\"<\",\"\",7,\"\",\">\",\"t\",\"00\","
         "\"00:00:00\"",
         8, 1, 20},
        {kSNMP,
         "0,9,1,3,\"U\",\"1\",\"u\",\"p\",\"i\",161,\"0\",\"<\",\"a:2\",\">\",\"t\",\"00\","
         "\"00:00:00\"",
         9, 1, 17},
        {kDIO, "\"<\",\"D\",\"1\",2,-5,\"99\",\"1-0\",\"t\",0,\"00/00/00 00:00:00\",\">\"", -5, 0,
         11},
        {kTemperature, "\"<\",\"\",\"\",0,42,\"99\",\"21.5\",\"t\",0,\"x\",\">\"", 42, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        StoredRecord r;
        std::string error;
        ASSERT_TRUE(ReadStoredRecord(c.source, c.stored, &r, &error)) << error;
        EXPECT_EQ(r.request_id, c.request_id);
        EXPECT_EQ(r.line, c.line);
        ASSERT_EQ(r.values.size(), c.values);
        const bool polled = c.source == kRS485 || c.source == kRS232 || c.source == kSNMP;
        // The transmit fields stand last but one and two (polled), or
        // before the end mark.
        EXPECT_EQ(r.tx_status, polled ? c.values - 2 : c.values - 3);
        EXPECT_EQ(r.tx_time, polled ? c.values - 1 : c.values - 2);
    }
}

TEST(SourceRecord, RefusesWhatIsNotTheFormAndSaysWhy) {
    const auto aio = [](size_t field, const std::string& value) {
        std::string text;
        size_t n = 1;
        for (size_t at = 0;; ++n) {
            const size_t comma = kAio.find(',', at);
            const std::string piece = kAio.substr(at, comma - at);
            text += (n > 1 ? "," : "") + (n == field ? value : piece);
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        return text;
    };
    const struct {
        Source source;
        std::string stored;
        const char* error;
    } cases[] = {
        {kAIO, aio(8, "NaN"), "field 8 'NaN' is not a whole number"},
        {kAIO, aio(8, "\"0\""), "field 8 '0' is not a whole number"},
        {kAIO, aio(4, "0x10"), "field 4 '0x10' is not a whole number"},
        {kAIO, aio(4, "2147483648"), "field 4 '2147483648' is not a whole number"},
        {kAIO, aio(3, "inf"), "field 3 'inf' is not a whole number"},
        {kAIO, aio(5, "555"), "field 5 '555' is not two hexadecimal digits"},
        {kAIO, aio(6, "1.0"), "field 6 '1.0' is not a text in double quotes"},
        {kAIO, aio(1, "\x1b"), "field 1 '\\x1B' is not a text in double quotes"},
        {kDIO, "\"<\",\"D\",0,1,\"99\",\"v\",\"t\",0,\"x\",\">\",1",
         "11 fields where the DIO record has 10"},
        {kDIO, "\"<\",\"D\",0,1,\"99\",\"v\",\"t\",0,\"x\"",
         "9 fields where the DIO record has at least 10"},
        // A device id is a text: a bare field in its place is refused.
        {kTemperature, "\"<\",1,0,1,\"99\",\"v\",\"t\",0,\"x\",\">\"",
         "field 2 '1' is not a text in double quotes"},
        {kRS485, "0,7,1,1,\"M\",0,1,\"\",\"t\",0,0,\"00\",\"00:00:00\",",
         "14 fields where the RS485 record has at least 21"},
        // Fields after the data are found from the end: a bare field among
        // the data that is not a number is refused, as is a tail that moved.
        {kRS485,
         "0,7,1,1,\"M\",0,1,\"\",\"255\",\"1\",\"3\",\"4\",\"<\",\"1-2\",5x,\">\",\"t\",0,0,"
         "\"00\",\"00:00:00\",",
         "field 16 '5x' is neither a text in double quotes nor a number"},
        {kRS485,
         "0,7,1,1,\"M\",0,1,\"\",\"255\",\"1\",\"3\",\"4\",\"<\",\"1-2\",\">\",\"t\",0,0,"
         "\"00\",\"00:00:00\",\"x\",",
         "field 18 '0' is not a text in double quotes"},
        {kRS232,
         "0,8,1,1,\"M\",0,1,\"255\",\"1\",\"3\",\"2\",\"<\",\"01\",\"02\",\">\",\"t\",\"00\",00",
         "field 19 '00' is not a text in double quotes"},
        {kRS232,
         "0,8,1,1,\"M\",0,1,\"255\",\"1\",\"3\",\"2\",\"<\",\"01-02\",\">\",\"t\",\"00\",00",
         "field 18 '00' is not a text in double quotes"},
        {kSNMP,
         "0,9, 1,3,\"U\",\"u\",\"i\",161,\"255\",\"<\",\"a:2\",\">\",\"t\",\"00\",\"00:00:00\"",
         "field 4 ' 1' is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        StoredRecord r;
        std::string error;
        EXPECT_FALSE(ReadStoredRecord(c.source, c.stored, &r, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(SourceRecord, PolledRecordsFirstField) {
    int32_t index = 0;
    std::string stored;
    std::string error;
    EXPECT_TRUE(SplitPolledRecord("2," + kMeterStored, &index, &stored, &error));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(stored, kMeterStored);
    for (const char* bad : {"2", " 2,x", "0x2,x", "99999999999,x", ",x"}) {
        EXPECT_FALSE(SplitPolledRecord(bad, &index, &stored, &error)) << bad;
    }
}

}  // namespace
}  // namespace gw::records
