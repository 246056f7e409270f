// Documents of the six sources: exact bytes of the JSON layouts and CSV forms.
#include "forwarding/documents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace gw::fwd {
namespace {

// The expected epochs hold for UTC, where 2024-03-01 10:15:00 is 1709288100. SetUp runs before
// each test of the fixture, which also undoes the zone change made by the epoch test at the end.
class Documents : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// A nine-value record of the digital, temperature or analog source.
std::string InputRecord(const std::string& values) {
    // Counted from 0 at "<", the record number 17 stands at position 3 and the joined input values
    // at position 6.
    return "<,S1,2024-03-01 10:15:00,17,5,1.0," + values + ",99,>";
}

// The order of `fields` drives the order of the members. A value key of "NA" means that none is
// configured, and the document falls back to the field's own name, such as DIValues1.
JsonSourceConfig Layout(std::vector<std::string> fields, std::map<std::string, std::string> keys) {
    JsonSourceConfig layout;
    layout.FieldList = std::move(fields);
    layout.Keys = std::move(keys);
    layout.ValueKeys.fill("NA");
    return layout;
}

// Starts from JSON output with converted meter blocks. Tests set ui32_DataFormatToSend to 0 for
// the CSV forms and MultiBlockEnable to 0 to leave meter blocks unconverted.
JsonConfig Config(bool new_line) {
    JsonConfig config;
    config.ui32_NoOfSources = 7;
    config.ui32_DataFormatToSend = 1;
    config.ui32_EnableNewLineCharacter = new_line ? 1 : 0;
    config.BlockSeparatorCharacter = "#";
    config.MultiBlockEnable = 1;
    config.BoolTrue = "true";
    config.BoolFalse = "false";
    return config;
}

TEST_F(Documents, DigitalOrdinalsEnableFlagsAndCustomMember) {
    // Both passes expect the same members in the same order; the setting changes nothing but the
    // line ends between them.
    for (bool new_line : {true, false}) {
        JsonConfig config = Config(new_line);
        // The custom member is put together from two entries: DIOCustomfield1 supplies its name
        // "gw", DIOCustomParam1 its value "K1".
        config.JsonConfigDIO = Layout({"SiteID", "ReadTimeStamp", "DIRecordNumber", "DIValues1",
                                       "DIValues2", "DIValues3", "DIOCustomfield1"},
                                      {{"SiteID", "site"},
                                       {"ReadTimeStamp", "ts"},
                                       {"DIRecordNumber", "rec"},
                                       {"DIOCustomfield1", "gw"},
                                       {"DIOCustomParam1", "K1"}});
        config.JsonConfigDIO.InputCount = 3;
        // The second flag is 0, so DIValues2 disappears from the document. DIValues3 still takes
        // the third value of "1-0-1": a disabled input does not shift the ones behind it.
        config.JsonConfigDIO.InputEnable = {1, 0, 1};
        std::string document =
            BuildDocument(Source::kDIO, RecordTokens(InputRecord("1-0-1")), "", config, {});
        if (new_line) {
            EXPECT_EQ(document,
                      "\n{\n\"site\":\"S1\",\n\"ts\":\"2024-03-01 10:15:00\",\n\"rec\":17,\n"
                      "\"DIValues1\":1,\n\"DIValues3\":1,\n\"gw\":\"K1\"\n}");
        } else {
            EXPECT_EQ(document,
                      "\n{\"site\":\"S1\",\"ts\":\"2024-03-01 10:15:00\",\"rec\":17,"
                      "\"DIValues1\":1,\"DIValues3\":1,\"gw\":\"K1\"}");
        }
    }
}

TEST_F(Documents, AnalogOrdinalFollowsTheListAndValueKeysName) {
    JsonConfig config = Config(true);
    // The list names the second value first, to tell a value's number from its place in the list.
    // EpochTimeStamp has the key "NA", and the analog document writes it under that very name.
    config.JsonConfigAIO = Layout({"AIValues2", "AIValues1", "AIRecordNumber", "EpochTimeStamp"},
                                  {{"AIRecordNumber", "rec"}, {"EpochTimeStamp", "NA"}});
    config.JsonConfigAIO.InputCount = 2;
    config.JsonConfigAIO.InputEnable = {1, 1};
    RecordTokens tokens(InputRecord("4.00_12.50"));
    // Entry AIValues2 picks the second value, 12.50, but with no value key it is named after its
    // place in the list, giving "AIValues1":12.50. The two analog values stay on one line although
    // line ends are enabled.
    EXPECT_EQ(BuildDocument(Source::kAIO, tokens, "", config, {}),
              "\n{\n\"AIValues1\":12.50,\"AIValues2\":4.00,\"rec\":17,\n\"NA\":1709288100\n\n}");
    // Configured keys follow the input's number instead of its place: 12.50 is the second input
    // and becomes "ch2", although it is written first.
    config.JsonConfigAIO.ValueKeys[0] = "ch1";
    config.JsonConfigAIO.ValueKeys[1] = "ch2";
    EXPECT_EQ(BuildDocument(Source::kAIO, tokens, "", config, {}),
              "\n{\n\"ch2\":12.50,\"ch1\":4.00,\"rec\":17,\n\"NA\":1709288100\n\n}");
    // The other forwarder's new-line layout breaks lines after analog values.
    DocumentOptions options;
    options.analog_values_new_line = true;
    // The same tokens and keys as before, so the line ends after 12.50 and 4.00 are the whole
    // difference the option makes.
    EXPECT_EQ(BuildInputJson(Source::kAIO, tokens, config, options),
              "\n{\n\"ch2\":12.50,\n\"ch1\":4.00,\n\"rec\":17,\n\"NA\":1709288100\n\n}");
}

TEST_F(Documents, TemperaturesBelowZeroKeepTheirSign) {
    JsonConfig config = Config(false);
    config.JsonConfigRTD =
        Layout({"TemperatureValues1", "TemperatureValues2", "TemperatureValues3"}, {});
    // Three inputs but two value keys, so the third value is written as TemperatureValues3.
    config.JsonConfigRTD.InputCount = 3;
    config.JsonConfigRTD.ValueKeys[0] = "t1";
    config.JsonConfigRTD.ValueKeys[1] = "t2";
    // The hyphen is both separator and sign: in "21.50--5.25-20.00" the first of the double
    // hyphens separates and the second belongs to -5.25. The line ends between temperatures appear
    // even with new lines switched off.
    EXPECT_EQ(BuildDocument(Source::kTemperature, RecordTokens(InputRecord("21.50--5.25-20.00")),
                            "", config, {}),
              "\n{\"t1\":21.50,\n\"t2\":-5.25,\n\"TemperatureValues3\":20.00}");
    // A hyphen at the very start is a sign, as no value stands before it to be separated: the
    // result is -1.00, 2.00 and -3.00.
    EXPECT_EQ(BuildDocument(Source::kTemperature, RecordTokens(InputRecord("-1.00-2.00--3.00")), "",
                            config, {}),
              "\n{\"t1\":-1.00,\n\"t2\":2.00,\n\"TemperatureValues3\":-3.00}");
}

TEST_F(Documents, InputValueSplitting) {
    // The result has `count` elements however many values the text holds. `signed_values` decides
    // whether a separator at the start of a value is read as its sign.
    struct Case {
        const char* values;
        size_t count;
        bool signed_values;
        std::vector<std::string> expected;
    };
    // Signed splitting drops the surplus hyphens of "21.5---", while unsigned splitting leaves
    // them with the last input, as in "0--" from "1-0--". Both modes agree on "21.50--5.25":
    // unsigned, the last input simply takes the rest, "-5.25". Blanks in front of a value are
    // kept.
    const Case cases[] = {
        {"1-0-1-1", 2, false, {"1", "0-1-1"}},  // the surplus stays with the last input
        {"1", 3, false, {"1", "", ""}},         // missing values are empty
        {"21.50--5.25", 2, true, {"21.50", "-5.25"}},
        {"21.50--5.25", 2, false, {"21.50", "-5.25"}},
        // The fixed four positions of a temperature record with two sensors.
        {"21.5-  22.06--", 2, true, {"21.5", "  22.06"}},
        {"21.5---", 1, true, {"21.5"}},
        {"1-0--", 2, false, {"1", "0--"}},
        {"", 0, false, {}},
    };
    for (const Case& c : cases) {
        // Puts the input text into a failure message, since all the cases share one EXPECT_EQ.
        SCOPED_TRACE(c.values);
        EXPECT_EQ(SplitInputValues(c.values, '-', c.count, c.signed_values), c.expected);
    }
}

TEST_F(Documents, ValuesThatAreNotNumbersAndTextsThatNeedEscaping) {
    JsonConfig config = Config(false);
    // The quote in the key checks that member names are escaped as well as values.
    config.JsonConfigDIO = Layout({"DIValues1", "DIValues2", "SiteID"}, {{"SiteID", "si\"te"}});
    config.JsonConfigDIO.InputCount = 2;
    config.JsonConfigDIO.InputEnable = {1, 1};
    RecordTokens tokens("<,a\"b\\c\td\x01,t,1,1,v,X-,0,>");
    EXPECT_EQ(BuildDocument(Source::kDIO, tokens, "", config, {}),
              "\n{\"DIValues1\":\"X\",\"DIValues2\":\"\",\"si\\\"te\":\"a\\\"b\\\\c\\td\\u0001\"}");
}

TEST_F(Documents, SeparatorsOnlyBetweenWrittenMembers) {
    JsonConfig config = Config(true);
    // RS232 tests its keys: a field with key "NA" and an unknown entry write
    // nothing, and the document still closes cleanly.
    config.JsonConfigRS232 = Layout({"SiteID", "EMeterRS232MeterID", "Unknown"},
                                    {{"SiteID", "site"}, {"EMeterRS232MeterID", "NA"}});
    // The register data "0A-0B" sits between its own "<" and ">" marks, at position 16.
    const std::string record =
        "<,S1,2024-03-01 10:15:00,7,1,v,1,M7,Model,3,100,3,2,1,255,<,0A-0B,>,>";
    // One of the three list entries writes a member, and no comma may follow it.
    EXPECT_EQ(BuildDocument(Source::kRS232, RecordTokens(record), record, config, {}),
              "\n{\n\"site\":\"S1\"\n}");
    // With an empty field list there is no member at all, yet the braces are still written.
    config.ui32_EnableNewLineCharacter = 0;
    config.JsonConfigRS232.FieldList = {};
    EXPECT_EQ(BuildRS232Json(RecordTokens(record), config), "\n{}");
    // RS232 writes its register data whatever its key.
    config.JsonConfigRS232 = Layout({"RS232EMeterREG2", "EMeterRS232SlaveID", "RS232Customfield1"},
                                    {{"RS232EMeterREG2", "NA"},
                                     {"EMeterRS232SlaveID", "slave"},
                                     {"RS232Customfield1", "c"},
                                     {"RS232CustomParam1", "NA"}});
    // The "NA" of RS232CustomParam1 is a value, not a key, so it does not suppress the member "c".
    EXPECT_EQ(BuildRS232Json(RecordTokens(record), config),
              "\n{\"NA\":\"0A-0B\",\"slave\":3,\"c\":\"NA\"}");
    // The CSV form is the record as received.
    config.ui32_DataFormatToSend = 0;
    EXPECT_EQ(BuildDocument(Source::kRS232, RecordTokens(record), record, config, {}), record);
}

TEST_F(Documents, SnmpDocument) {
    JsonConfig config = Config(false);
    // The custom field stands in the middle because a line end follows it even when new lines are
    // off, which the expected text pins down.
    config.JsonConfigSNMP = Layout({"SNMPDeviceName", "SNMPCustomfield1", "SNMPDevicePortNumber",
                                    "SNMPDeviceType", "SNMPData"},
                                   {{"SNMPDeviceName", "name"},
                                    {"SNMPCustomfield1", "c"},
                                    {"SNMPCustomParam1", "v"},
                                    {"SNMPDevicePortNumber", "port"},
                                    {"SNMPDeviceType", "id"},
                                    {"SNMPData", "data"}});
    // The device type 3 is expected as the text "3", whereas the port 161 is a bare number. The
    // data field goes into the document whole, with its hyphen and colons.
    const std::string record =
        "<,S1,2024-03-01 10:15:00,9,4,v,1,3,router,10.0.0.1,161,0,255,<,sysName:r1-up:5,>,>";
    EXPECT_EQ(BuildDocument(Source::kSNMP, RecordTokens(record), record, config, {}),
              "\n{\"name\":\"router\",\"c\":\"v\",\n\"port\":161,\"id\":\"3\","
              "\"data\":\"sysName:r1-up:5\"}");
    config.ui32_DataFormatToSend = 0;
    EXPECT_EQ(BuildDocument(Source::kSNMP, RecordTokens(record), record, config, {}), record);
}

TEST_F(Documents, AnalogCsvForm) {
    JsonConfig config = Config(false);
    config.ui32_DataFormatToSend = 0;
    // The tenth value, "extra", checks that the CSV form ends after nine values.
    const std::string record = InputRecord("4.00_12.50") + ",extra";
    EXPECT_EQ(BuildDocument(Source::kAIO, RecordTokens(record), record, config, {}),
              "<,S1,2024-03-01 10:15:00,17,5,1.0,4.00-12.50,99,>");
    // A record that is too short is padded: seven of the nine values are empty, but their commas
    // are still written.
    EXPECT_EQ(BuildAIOCsv(RecordTokens("<,S1")), "<,S1,,,,,,,");
}

// An RS485 record of meter 1 (index 0) on line 1 with the given register field.
std::string MeterRecord(const std::string& registers, const std::string& meter_index = "0") {
    // Counted from 0, the register field stands at position 17 and the meter index at 19. The last
    // value, the 28th, is there to show which output drops it.
    std::vector<std::string> v = {"<",   "S1",          "2024-03-01 10:15:00",
                                  "17",  "5",           "1.0",
                                  "1",   "M1",          "EM6400",
                                  "1",   "192.168.1.5", "100",
                                  "3",   "10",          "0",
                                  "255", "<",           registers,
                                  ">",   meter_index,   ">",
                                  "0",   "0",           "Op",
                                  "LTE", "-71",         "123",
                                  "0"};
    std::string record;
    for (size_t i = 0; i < v.size(); ++i) {
        // Puts the comma in front of each value but the first, so the record does not end with
        // one.
        record += (i ? "," : "") + v[i];
    }
    return record;
}

RS485PortConfig MeterMaps() {
    RS485PortConfig ports;
    ports[0].i32_NoOfMetersPerLine = 1;
    ports[0].NumOfRegisterMapsPerMeter[0] = 2;
    ports[0].Maps[0][0] = RegisterMap{"Power", 101, 2, 1};
    ports[0].Maps[0][1] = RegisterMap{"Energy", 104, 2, 3};
    return ports;
}

// First register 100, count 10, then ten words. Registers 101 and 102 hold 4120 and 0000, together
// the float 10.0, shown as "10.0000". Registers 104 and 105 hold 00FA and 0001, shown as "250,1".
// The other words belong to no map.
const char* const kRegisters = "100-10-0000-4120-0000-0000-00FA-0001-FFFF-8000-0001-2345";

// EMeterREG2 is the entry that brings in the converted registers, here under the name "data". The
// slave ID has the key "NA" for the case that writes it.
JsonConfig MeterConfig(bool new_line, std::vector<std::string> fields) {
    JsonConfig config = Config(new_line);
    config.JsonConfigRS485 = Layout(std::move(fields), {{"SiteID", "site"},
                                                        {"EpochTimeStamp", "ts"},
                                                        {"EMeterREG2", "data"},
                                                        {"imei", "imei"},
                                                        {"EMeterRS485SlaveID", "NA"}});
    return config;
}

TEST_F(Documents, MeterRegisterObjectInBothLayouts) {
    struct Case {
        bool new_line;
        std::vector<std::string> fields;
        const char* expected;
    };
    // Besides line ends, the layouts differ in the epoch, which is a number with new lines and a
    // quoted text without them. With new lines, the closing brace of the register object also
    // depends on its place: an extra empty line comes before it when the object is the last
    // member.
    const Case cases[] = {
        {true,
         {"SiteID", "EpochTimeStamp", "EMeterREG2", "imei"},
         "\n{\n\"site\":\"S1\",\n\"ts\":1709288100,\n\"data\":{\"Power\":\"10.0000\",\n"
         "\"Energy\":\"250,1\"\n},\"imei\":\"123\"\n}"},
        {false,
         {"SiteID", "EpochTimeStamp", "EMeterREG2", "imei"},
         "{\"site\":\"S1\",\"ts\":\"1709288100\",\"data\":{\"Power\":\"10.0000\","
         "\"Energy\":\"250,1\"},\"imei\":\"123\"}"},
        {false,
         {"SiteID", "EMeterREG2"},
         "{\"site\":\"S1\",\"data\":{\"Power\":\"10.0000\",\"Energy\":\"250,1\"}}"},
        {true,
         {"SiteID", "EMeterREG2"},
         "\n{\n\"site\":\"S1\",\n\"data\":{\"Power\":\"10.0000\",\n\"Energy\":\"250,1\"\n\n}\n}"},
        // The meter document writes a field whose key is "NA" under that name.
        {false, {"EMeterRS485SlaveID"}, "{\"NA\":1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Rebuilt for each case, so no setting carries over from the one before.
        JsonConfig config = MeterConfig(c.new_line, c.fields);
        EXPECT_EQ(BuildDocument(Source::kRS485, RecordTokens(MeterRecord(kRegisters)), "", config,
                                MeterMaps()),
                  c.expected);
    }
}

TEST_F(Documents, MeterBlocksCutAtTheConfiguredSeparator) {
    for (const char* separator : {"#", "|"}) {
        SCOPED_TRACE(separator);
        JsonConfig config = MeterConfig(false, {"EMeterREG2"});
        config.BlockSeparatorCharacter = separator;
        // Three blocks, each with its own first register and count. The first holds 101 and 102
        // for Power, the second starts at 110, where no map begins, and the third holds 104 and
        // 105 for Energy. The result is the same as from one large block.
        std::string registers = std::string("100-4-0000-4120-0000-0000") + separator +
                                "110-2-FFFF-FFFF" + separator + "104-2-00FA-0001";
        EXPECT_EQ(BuildRS485Json(RecordTokens(MeterRecord(registers)), config, MeterMaps()),
                  "{\"data\":{\"Power\":\"10.0000\",\"Energy\":\"250,1\"}}");
    }
}

TEST_F(Documents, MeterObjectWithoutValuesAndMarks) {
    JsonConfig config = MeterConfig(false, {"EMeterREG2", "imei"});
    // A meter index outside 0..99 converts nothing; so does MultiblockEnable 0.
    EXPECT_EQ(BuildRS485Json(RecordTokens(MeterRecord(kRegisters, "100")), config, MeterMaps()),
              "{\"data\":{},\"imei\":\"123\"}");
    config.MultiBlockEnable = 0;
    EXPECT_EQ(BuildRS485Json(RecordTokens(MeterRecord(kRegisters)), config, MeterMaps()),
              "{\"data\":{},\"imei\":\"123\"}");
    config.MultiBlockEnable = 1;
    // The marks go around the whole document. Without new lines they touch the braces; with them,
    // each mark gets a line of its own.
    config.i8_EnableCustomChar = 1;
    config.StartMark = "<<";
    config.EndMark = ">>";
    config.JsonConfigRS485.FieldList = {"imei"};
    EXPECT_EQ(BuildRS485Json(RecordTokens(MeterRecord(kRegisters)), config, MeterMaps()),
              "<<{\"imei\":\"123\"}>>");
    config.ui32_EnableNewLineCharacter = 1;
    EXPECT_EQ(BuildRS485Json(RecordTokens(MeterRecord(kRegisters)), config, MeterMaps()),
              "\n<<\n{\n\"imei\":\"123\"\n}\n>>");
}

TEST_F(Documents, MeterCsvFormsAndTheUnchangedRecord) {
    JsonConfig config = MeterConfig(false, {});
    config.ui32_DataFormatToSend = 0;
    const std::string record = MeterRecord(kRegisters);
    // The converted values replace the register field in place: "10.0000,250,1," stands between
    // the "<" and ">" marks. The line ends at 123, without the record's 28th value.
    EXPECT_EQ(BuildDocument(Source::kRS485, RecordTokens(record), record, config, MeterMaps()),
              "<,S1,2024-03-01 10:15:00,17,5,1.0,1,M1,EM6400,1,192.168.1.5,100,3,10,0,255,<,"
              "10.0000,250,1,>,0,>,0,0,Op,LTE,-71,123");
    // Neither JSON nor converted blocks: the record goes out as received.
    config.MultiBlockEnable = 0;
    EXPECT_EQ(BuildDocument(Source::kRS485, RecordTokens(record), record, config, MeterMaps()),
              record);
}

TEST_F(Documents, EpochOfEachRecordItsOwn) {
    JsonConfig config = Config(false);
    config.JsonConfigSNMP = Layout({"EpochTimeStamp"}, {{"EpochTimeStamp", "e"}});
    // Four tokens are enough, since the layout asks for nothing but the read time. `config` is
    // shared by the calls, so a value kept from one record would show up in the next.
    auto epoch_of = [&](const std::string& read_time) {
        return BuildSNMPJson(RecordTokens("<,S1," + read_time + ",1"), config);
    };
    EXPECT_EQ(epoch_of("2024-03-01 10:15:00"), "\n{\"e\":1709288100}");
    // A read time made up of digits is taken as an epoch already and passes through unchanged.
    EXPECT_EQ(epoch_of("1709288100"), "\n{\"e\":1709288100}");
    // A read time that is neither gives 0, never the previous record's value.
    EXPECT_EQ(epoch_of("01/03/2024 10:15:00"), "\n{\"e\":0}");
    // Daylight saving comes from the zone.
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library take up the changed TZ before the next conversion.
    tzset();
    // Noon in Berlin is 10:00 UTC in July and 11:00 UTC in January, so the two results show
    // offsets of two hours and one.
    EXPECT_EQ(epoch_of("2024-07-01 12:00:00"), "\n{\"e\":1719828000}");
    EXPECT_EQ(epoch_of("2024-01-01 12:00:00"), "\n{\"e\":1704106800}");
}

}  // namespace
}  // namespace gw::fwd
