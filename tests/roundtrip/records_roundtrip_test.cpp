// Every record the collector stores, written by its producer's own writer
// over the writer's settings (the ranges each writer keeps beside it), then
// read by the collector's reader (records/source_record.h): the reader
// accepts it and gives back its fields.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ai_service/ai_records.h"
#include "dio_service/dio_records.h"
#include "meter_poller/block_reads.h"
#include "meter_poller/meter_record.h"
#include "records/source_record.h"
#include "rs232_poller/rs232_reads.h"
#include "snmp_poller/snmp_reads.h"
#include "temperature_service/temperature_record.h"

namespace {

using gw::records::ReadStoredRecord;
using gw::records::SplitPolledRecord;
using gw::records::StoredRecord;

// A record mark is any one character but the double quote (a text of the
// record cannot hold it); every other byte is tried as a mark.
std::vector<std::string> AllMarks() {
    std::vector<std::string> marks;
    // The counter is an int because an unsigned char could not reach 256 and the loop would not
    // end. It yields 255 marks, among them the NUL byte: the count-and-character constructor makes
    // a text of length one from it, where a C string would come out empty.
    for (int c = 0; c < 256; ++c) {
        if (c != '"') {
            marks.push_back(std::string(1, static_cast<char>(c)));
        }
    }
    return marks;
}
// The marks for the deeply nested loops, where all 255 would multiply the whole product of
// settings. They include the characters most like the record's own layout (comma, brackets,
// blank), a control character and a byte outside ASCII.
const std::vector<std::string> kSomeMarks = {"<", ">", ",", "[", "]", " ", "\x1b", "\xff"};

// Identifiers and names at their longest, with commas and blanks inside.
const std::string kLongId = "ID, with commas," + std::string(99 - 16, 'x');
const std::string kModel = "Model, 29 chars long........";
// Configured texts that hold `","`: the producer writes them as several
// texts, which the reader takes up to the next bare field.
const std::string kCutId = "GW\",\"0001";
// By FieldsOf these come to 2, 2 and 4 fields. The second is nothing but the cut and leaves two
// empty texts; the third gives a, b, an empty text and c, so an empty field in the middle of a run
// has to survive as well.
const std::vector<std::string> kCutTexts = {"EM\",\"6400", "\",\"", "a\",\"b\",\"\",\"c"};

// Zero and both limits of int32_t, so that a sign or the longest digit run in the id cannot shift
// or spoil the fields after it. Loops that use these ids also derive other settings from them,
// such as the line or the device number.
const int32_t kRequestIds[] = {0, 1, INT32_MAX, INT32_MIN};

// The fields of a stored record, or the reader's reason.
StoredRecord Read(gw::records::Source source, const std::string& stored) {
    // EXPECT is used because ASSERT cannot return from a function that gives back a value. After a
    // refusal the caller therefore goes on with whatever the record holds, possibly nothing, and
    // its own field checks fail too instead of ending the test.
    StoredRecord r;
    std::string error;
    EXPECT_TRUE(ReadStoredRecord(source, stored, &r, &error))
        << error << "\n"
        << gw::records::SourceName(source) << " record: " << stored;
    return r;
}

std::string TextAt(const StoredRecord& r, size_t i) {
    // The bound also covers indexes counted from the end: on a record without fields, size() - 1
    // wraps to the largest size_t, fails the comparison and gives the placeholder instead of
    // reading outside the vector.
    return i < r.values.size() ? r.values[i].text : "<missing>";
}

// The fields of a polled record from `first` up to the `tail` fields that
// end it, as the writer wrote them between the quotes around them: texts in
// double quotes and bare numbers joined by the commas that cut them apart.
std::string DataAt(const StoredRecord& r, size_t first, size_t tail) {
    std::string written;
    // Written as i + tail < size and not as i < size - tail, since the unsigned subtraction would
    // wrap for a record shorter than its tail and the loop would run past the end.
    for (size_t i = first; i + tail < r.values.size(); ++i) {
        const gw::records::RecordValue& v = r.values[i];
        // The quotes and commas go back exactly where the reader cut. The texts 1-2 and 3-4 with
        // the bare number 5 between them become "1-2",5,"3-4" here, so the caller can compare with
        // the single text it handed to the writer.
        written += (i > first ? "," : "") + (v.kind == gw::records::RecordValue::kText
                                                 ? "\"" + v.text + "\""
                                                 : std::to_string(v.integer));
    }
    // Drops the outermost quotes, which belong to the record and not to the data; this relies on
    // the first and last field of the range being texts. One empty text is two quotes and gives an
    // empty result, whereas a range without fields gives the placeholder, so the two cases stay
    // apart.
    return written.size() < 2 ? "<no data>" : written.substr(1, written.size() - 2);
}

// The run of texts from `first` up to the next other value, as the writer
// wrote it: joined by the "\",\"" that cut it apart.
std::string RunAt(const StoredRecord& r, size_t first) {
    std::string run;
    // Only a value of another kind or the end of the record stops the run. A caller can thus
    // expect exactly one configured text only where the writer puts a bare field after it;
    // neighbouring texts come back as one run.
    for (size_t i = first;
         i < r.values.size() && r.values[i].kind == gw::records::RecordValue::kText; ++i) {
        run += (i > first ? "\",\"" : "") + r.values[i].text;
    }
    return run;
}

// The fields a text written between double quotes gives: one more per "\",\"".
size_t FieldsOf(const std::string& text) {
    size_t fields = 1;
    // The search resumes three characters on, so a quote that closes one match cannot open the
    // next. For quote, comma, quote, comma, quote, comma, quote it finds matches at 0 and 4 and
    // returns 3: an empty text, a lone comma and an empty text. Overlapping matches would count 4.
    // An empty text still counts as one field.
    for (size_t at = text.find("\",\""); at != std::string::npos; at = text.find("\",\"", at + 3)) {
        ++fields;
    }
    return fields;
}

// Texts joined by `separator`.
std::string Joined(const std::vector<std::string>& texts, const std::string& separator) {
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        joined += (i > 0 ? separator : "") + texts[i];
    }
    return joined;
}

// Failure texts of the pollers: "\",\"" writes each failed register as two
// empty texts around a comma, so the data spans several fields.
const std::vector<std::string> kFailureTexts = {"FFFFFF", "", "\",\""};
// A failure text or block separator that writes a bare number between the
// register marks.
const std::string kBareNumberCut = "\",5,\"";

// A polled record: its first field, then its stored part read.
StoredRecord ReadPolled(gw::records::Source source, const std::string& record, int32_t index) {
    // The pollers' records carry the device or meter index in front of the part that is stored.
    // The split takes it off and it is compared with the index the request asked for; only the
    // rest goes through Read, so field positions in the callers count from the field after the
    // index.
    int32_t first = 0;
    std::string stored;
    std::string error;
    EXPECT_TRUE(SplitPolledRecord(record, &first, &stored, &error)) << error << ": " << record;
    EXPECT_EQ(first, index);
    return Read(source, stored);
}

// One lambda builds a record from the configuration as it stands and checks it, and the loops only
// change that configuration between calls. First the product of the writer's ranges runs with a
// few marks, then the full set of marks with one group of settings, then device ids that split
// into several fields.
TEST(RecordsRoundTrip, Temperature) {
    namespace ov = gw::ovesta;
    ov::ReadingTable table;
    const char* readings[] = {"21.5", "  -0.125", "99.99", "", "1e5"};
    for (size_t i = 0; i < table.size(); ++i) {
        // The five sample readings repeat over the table by the remainder of the index, so blanks,
        // a sign, an empty reading and an exponent all pass through RecordReading, the producer's
        // own step, before they are packed.
        table[i] = ov::RecordReading(readings[i % std::size(readings)]);
    }
    table[9] = std::string(49, '9');  // the longest reading a sensor gives
    const auto check = [&](const ov::InputPubConfig& c, int32_t request_id) {
        const std::string record = ov::BuildTemperatureRecord(
            c, request_id, ov::PackValues(c, table, "15/01/2024 10:00:00"));
        const StoredRecord r = Read(gw::records::kTemperature, record);
        EXPECT_EQ(r.request_id, request_id);
        EXPECT_EQ(TextAt(r, 0), c.FixedPacket.Registerstartmark);
        // A switched-off device id still takes up its field, as an empty text. FieldsOf gives 1
        // for it, so the record has 9 + 1 = 10 fields with or without a plain id, and 11 when the
        // id splits in two.
        const std::string device = c.FixedPacket.DeviceIDEnable == 1 ? c.FixedPacket.DeviceID : "";
        EXPECT_EQ(RunAt(r, 1), device);
        // The lambda returns void, so ASSERT is allowed here and leaves only this call; the loops
        // carry on with their next setting.
        ASSERT_EQ(r.values.size(), 9 + FieldsOf(device));
        // Counted from the end because a split device id pushes the later fields back: index 7 of
        // 10 fields, index 8 of 11. A reader that used a fixed position would pass with plain ids
        // and fail with the split ones.
        EXPECT_EQ(r.tx_status, r.values.size() - 3);
        EXPECT_EQ(TextAt(r, r.values.size() - 1), c.FixedPacket.Registerendmark);
    };
    ov::InputPubConfig c;
    c.FixedPacket.DeviceID = kLongId;
    for (int32_t hold : ov::kHoldPrevStateRange) {
        for (int32_t device : ov::kDeviceIDEnableRange) {
            for (int sensors : ov::kSensorCountRange) {
                for (const std::string& mark : kSomeMarks) {
                    for (int32_t id : {0, INT32_MAX}) {  // the service answers no negative id
                        SCOPED_TRACE(testing::Message()
                                     << "HoldPrevState " << hold << " DeviceIDEnable " << device
                                     << " sensors " << sensors);
                        c.Generic.i32_HoldPrevState = hold;
                        c.FixedPacket.DeviceIDEnable = device;
                        c.ui16_NoOfInput = static_cast<uint16_t>(sensors);
                        c.FixedPacket.Registerstartmark = mark;
                        c.FixedPacket.Registerendmark = mark;
                        check(c, id);
                    }
                }
            }
        }
    }
    // The configuration keeps what the last round of the loops left in it. This value is set again
    // so that the pass over all marks does not depend on the order of the range; the enable flag
    // and sensor count stay at their last values.
    c.Generic.i32_HoldPrevState = 1;
    for (const std::string& mark : AllMarks()) {
        c.FixedPacket.Registerstartmark = mark;
        c.FixedPacket.Registerendmark = mark;
        check(c, 5);
    }
    // A device id that holds `","`: stored with its own request id.
    c.FixedPacket.Registerstartmark = "<";
    c.FixedPacket.Registerendmark = ">";
    c.FixedPacket.DeviceIDEnable = 1;
    for (const std::string& device : kCutTexts) {
        SCOPED_TRACE(device);
        c.FixedPacket.DeviceID = device;
        check(c, 7);
        check(c, INT32_MAX);
    }
}

TEST(RecordsRoundTrip, DigitalInputs) {
    namespace dio = gw::dio;
    dio::InputPubData data;
    // The states are characters, except the third, which is the bare number 8. The valid flag
    // alternates from input to input, so both kinds of input occur in a record of more than one.
    const uint8_t states[dio::kMaxInputs] = {'0', '1', 8, '1', '0', '1', '0', '1'};
    for (int n = 0; n < dio::kMaxInputs; ++n) {
        data.InputState[static_cast<size_t>(n)].ui8_Value = states[n];
        data.InputState[static_cast<size_t>(n)].i32_Valid = n % 2;
    }
    gw::records::IoFixedPacketConfig marks;
    for (bool latch : dio::kLatchModeRange) {
        for (int type : dio::kRecordTypeRange) {
            for (bool failure : dio::kReadFailureRange) {
                for (int count : {0, 1, dio::kMaxInputs}) {
                    for (const std::string& device :
                         {std::string(), kLongId, kCutId, kCutTexts[1]}) {
                        for (const std::string& mark : kSomeMarks) {
                            for (int32_t id : kRequestIds) {
                                marks.Registerstartmark = mark;
                                marks.Registerendmark = mark;
                                // The values text is made once, given to the record builder and
                                // then expected back unchanged. The test thus proves that the text
                                // survives storing and reading, not that its content is right for
                                // the given states.
                                const std::string values =
                                    dio::DigitalRecordValues(data, states, count, latch, failure);
                                const StoredRecord r =
                                    Read(gw::records::kDIO,
                                         dio::BuildDIRecord(marks, device, type, id, values,
                                                            "01/05/2024 10:00:00"));
                                EXPECT_EQ(r.request_id, id);
                                EXPECT_EQ(RunAt(r, 1), device);
                                // How far the fields behind the device id move. A plain or empty
                                // id gives 0 and the values stand at 5; the id that splits in two
                                // gives 1, so the values are at 6, the transmit status at 8 and
                                // the transmit time at 9.
                                const size_t more = FieldsOf(device) - 1;
                                EXPECT_EQ(TextAt(r, 5 + more), values);
                                EXPECT_EQ(r.tx_status, 7 + more);
                                EXPECT_EQ(r.tx_time, 8 + more);
                            }
                        }
                    }
                }
            }
        }
    }
    for (const std::string& mark : AllMarks()) {
        marks.Registerstartmark = mark;
        marks.Registerendmark = mark;
        // The result is dropped because acceptance is the point here: Read itself reports a
        // refusal, together with the record and the reason.
        Read(gw::records::kDIO, dio::BuildDIRecord(marks, "D1", 0, 1, "1-0", "t"));
    }
}

TEST(RecordsRoundTrip, AnalogInputs) {
    namespace ai = gw::ai;
    ai::IOPubConfig config;
    ai::IOPubData data;
    data.ui8_SrcId = "K718";
    data.i8_TimeStamp = "2024-05-01 10:00:00";
    data.ui8_TxTimeStamp = "0000-00-00 00:00:00";
    // Both limits of float are among the samples, next to a small fraction and plain values, so
    // that the values text is tried with extreme magnitudes of either sign.
    const float samples1[] = {FLT_MAX, -FLT_MAX, 0.005f, -1.0f};
    const float samples2[] = {12.0f, 2.25f, -FLT_MAX, FLT_MAX};
    for (uint8_t type : ai::kRecordTypeRange) {
        for (uint8_t status : ai::kReadStatusRange) {
            for (bool burst : ai::kBurstModeRange) {
                for (const std::string& mark : kSomeMarks) {
                    for (int32_t id : kRequestIds) {
                        config.OverallRecordstartmark = mark;
                        config.OverallRecordendmark = mark;
                        // Has to be set again in the innermost loop, because the alarm part below
                        // overwrites the record type with 2. Set only in the outer loop, all
                        // rounds after the first would build their ordinary record with the
                        // alarm's type.
                        data.ui8_RecordType = type;
                        data.ui8_ReadStatus = status;
                        data.f32_AIValue[0] = samples1[0];
                        data.f32_AIValue[1] = samples2[0];
                        bool cut = false;
                        // Burst mode writes the two sample series; otherwise the two values just
                        // stored in the data are joined. Either text is then used for both the
                        // ordinary and the alarm record of this round.
                        const std::string values =
                            burst
                                ? ai::BurstValueText(samples1, samples2, 4, true, true, 2900, &cut)
                                : ai::JoinAIValues(data, 2);
                        StoredRecord r =
                            Read(gw::records::kAIO, ai::BuildAIORecord(config, data, id, values));
                        EXPECT_EQ(r.request_id, id);
                        EXPECT_EQ(TextAt(r, 5), values);
                        // The alarm record: its type quoted, the alarm count as id.
                        data.ui8_RecordType = 2;
                        for (int32_t count : {1001, 2000}) {
                            r = Read(gw::records::kAIO,
                                     ai::BuildAIOAlarmRecord(config, data, count, values));
                            EXPECT_EQ(r.request_id, count);
                        }
                    }
                }
            }
        }
    }
    for (const std::string& mark : AllMarks()) {
        config.OverallRecordstartmark = mark;
        config.OverallRecordendmark = mark;
        Read(gw::records::kAIO, ai::BuildAIORecord(config, data, 1, "1.00_2.00"));
    }
}

TEST(RecordsRoundTrip, Rs485Meter) {
    namespace meter = gw::meter;
    auto params = std::make_unique<meter::SendParams>();
    // A reference into the parameters, not a copy. The loops below change the packet settings
    // through it, and check both hands the same object to the writers and takes its expectations
    // from it, so the two cannot drift apart.
    meter::FixedPacketConfig& fp = params->FixedPacketConfig;
    fp.DeviceID = kLongId;
    const auto check = [&](const meter::MeterRequest& request, int32_t blocks,
                           const std::string& model = kModel) {
        // Lines and meters count from 1 in a request and from 0 in the arrays. A request given to
        // check needs both to be at least 1, otherwise the subtraction would index before the
        // array; this also holds for the default request used in the pass over all marks.
        meter::MeterConfig& m = params->RS485PortConfig[request.line - 1].Meters[request.meter - 1];
        m.MeterID = INT32_MAX;
        m.i8_Model = model;
        m.EnergyMeterType = INT32_MIN;
        m.SlaveID = 247;
        m.i8_ModbusCommIP = "192.168.100.200";
        m.NumOfBlocks = blocks;
        meter::BlockResult results[meter::kMaxBlocksPerMeter];
        std::vector<std::string> texts;
        for (int32_t b = 0; b < blocks; ++b) {
            m.StartRegister[b] = 40001 + b;
            m.i32_FunctionalCode[b] = 3;
            m.i32_NumberOfRegisters[b] = 2;
            // Even blocks succeed and odd ones fail, so a single block holds no failure text and
            // two blocks hold one of each. With the failure text FFFFFF the second block reads
            // 1-1-FFFFFF-FFFFFF, one text for each of its two registers.
            results[b].read = b % 2 == 0;
            // A failed block as the poller fills it: its failure text per register.
            const std::string& fail = fp.FailureDataCharacter;
            results[b].text = "1-" + std::to_string(b) + "-" +
                              (results[b].read ? "0001-FFFF" : fail + "-" + fail);
            texts.push_back(results[b].text);
        }
        const std::string field = meter::BuildRegisterField(*params, m, results, blocks);
        const std::string record =
            meter::BuildMeterRecord(*params, request, field, "2024-05-01 10:00:00");
        const StoredRecord r = ReadPolled(gw::records::kRS485, record, request.meter);
        EXPECT_EQ(r.request_id, request.req_id);
        EXPECT_EQ(r.line, request.line);
        // Unlike the temperature record, a switched-off device id leaves no field at all here,
        // hence 0 and not 1. When it is on, the id opens the stored part, and the fixed fields
        // follow its last piece.
        const size_t id = fp.DeviceIDEnable == 1 ? FieldsOf(fp.DeviceID) : 0;
        if (id > 0) {
            EXPECT_EQ(RunAt(r, 0), fp.DeviceID);
        }
        EXPECT_EQ(RunAt(r, id + 4), model);
        // Extra fields before the register marks: all those of the device id, and those of the
        // model beyond its first. With no id and a plain model it is 0 and the start mark is field
        // 12; with an id and a model that each split in two it is 2 + 2 - 1 = 3 and the mark is
        // field 15.
        const size_t head = id + FieldsOf(model) - 1;  // the fields before the marks move on
        // The register marks and, between them, the blocks as written; the
        // read time found from the end.
        const size_t tail = 6;  // end mark, read time, alarms, events, tx status, tx time
        // (The head is formatted as a C text: a NUL mark ends it there.)
        EXPECT_EQ(TextAt(r, head + 12), fp.Individualregisterstartmark.c_str());
        // The data has no fixed number of fields, so it is bounded by the start mark in front and
        // the six tail fields behind, then put together again. With multiblock off the blocks are
        // joined by a hyphen whatever separator is configured.
        EXPECT_EQ(DataAt(r, head + 13, tail),
                  Joined(texts, fp.MultiblockEnable == 1 ? fp.BlockSeperatorCharacter : "-"));
        EXPECT_EQ(TextAt(r, r.values.size() - tail), fp.Individualregisterendmark);
        EXPECT_EQ(TextAt(r, r.values.size() - tail + 1), "2024-05-01 10:00:00");
    };
    for (int32_t device : meter::kDeviceIDEnableRange) {
        for (int32_t multiblock : meter::kMultiblockEnableRange) {
            for (const std::string& separator : std::vector<std::string>{
                     ";", ",", "-", "||", "\",\"", "\",\",\",\"", kBareNumberCut}) {
                for (int32_t type : meter::kRecordTypeRange) {
                    for (int32_t blocks : {1, 2, meter::kMaxBlocksPerMeter}) {
                        for (int32_t id : kRequestIds) {
                            SCOPED_TRACE(testing::Message()
                                         << "DeviceIDEnable " << device << " MultiblockEnable "
                                         << multiblock << " separator " << separator);
                            fp.DeviceIDEnable = device;
                            fp.MultiblockEnable = multiblock;
                            fp.BlockSeperatorCharacter = separator;
                            // The remainder by three ties the failure text to the block count: one
                            // block selects the empty text, two blocks the one that splits into
                            // several fields. The choice varies without another nested loop.
                            fp.FailureDataCharacter =
                                kFailureTexts[static_cast<size_t>(blocks) % kFailureTexts.size()];
                            fp.Individualregisterstartmark = "<";
                            fp.Individualregisterendmark = ">";
                            meter::MeterRequest request;
                            request.record_type = type;
                            request.req_id = id;
                            request.line = id % 2 == 0 ? 1 : 2;
                            request.meter = id == 0 ? 1 : meter::kMaxMetersPerLine;
                            request.alarm_status = INT32_MAX;
                            request.event_status = INT32_MIN;
                            check(request, blocks);
                        }
                    }
                }
            }
        }
    }
    for (int32_t multiblock : {0, 1}) {
        fp.MultiblockEnable = multiblock;
        fp.BlockSeperatorCharacter = "\",\"";
        // Two blocks now give data that is cut at the failure texts even with multiblock off: the
        // failed block, 1-1- then cut, hyphen, cut, ends in the pieces 1-1-, a lone hyphen and an
        // empty text. Marks that are commas, blanks or hyphens must not be confused with such
        // pieces.
        fp.FailureDataCharacter = "\",\"";
        for (const std::string& mark : AllMarks()) {
            fp.Individualregisterstartmark = mark;
            fp.Individualregisterendmark = mark;
            check(meter::MeterRequest(), 2);
        }
    }
    // A model and a device id that hold `","`, with a bare number between
    // the register marks.
    fp.Individualregisterstartmark = "<";
    fp.Individualregisterendmark = ">";
    // This separator closes the text, writes the number 5 bare and opens a new text. The fields
    // between the marks are then no longer one run of texts, so the reader cannot find the end
    // mark by looking for the first bare field, as it can for the model.
    fp.BlockSeperatorCharacter = kBareNumberCut;
    fp.FailureDataCharacter = kBareNumberCut;
    for (int32_t device : {0, 1}) {
        for (const std::string& id : {kLongId, kCutId}) {
            for (const std::string& model : kCutTexts) {
                for (int32_t blocks : {1, 3}) {
                    SCOPED_TRACE("DeviceID " + id + " model " + model);
                    fp.DeviceIDEnable = device;
                    fp.DeviceID = id;
                    fp.MultiblockEnable = 1;
                    meter::MeterRequest request;
                    request.req_id = 41;
                    check(request, blocks, model);
                }
            }
        }
    }
}

// Same scheme as for the meter, with the site id in the place of the device id and four tail
// fields, as this record has no alarm or event status. The same device and packet settings are
// changed in place between calls.
TEST(RecordsRoundTrip, Rs232Device) {
    namespace rs = gw::rs232;
    gw::records::IoFixedPacketConfig fp;
    fp.SiteID = kLongId;
    fp.FailureDataCharacter = "FFFFFF";
    rs::RS232Device device;
    device.i8_Model = kModel;
    device.EnergyMeterType = INT32_MAX;
    device.SlaveID = 255;
    device.MeterID = INT32_MIN;
    device.StartRegister = 65535;
    device.i32_FunctionalCode = 4;
    device.i32_NumberOfRegisters = 125;
    // Two bytes for each of the 125 registers. A good read must give 250 times AB joined by
    // hyphens, a failed one 250 failure texts.
    const std::vector<uint8_t> data(250, 0xAB);
    const auto check = [&](const rs::RecordHeader& header, bool ok) {
        SCOPED_TRACE("model " + device.i8_Model + " SiteID " + fp.SiteID);
        const std::string record = rs::BuildRS232Record(
            header, device, fp, rs::DataText(ok, device, fp, data), "2024-05-01 10:00:00");
        const StoredRecord r = ReadPolled(gw::records::kRS232, record, header.device_number);
        EXPECT_EQ(r.request_id, header.req_id);
        EXPECT_EQ(r.line, header.interface_id);
        const size_t id = fp.SiteIDEnable == 1 ? FieldsOf(fp.SiteID) : 0;
        if (id > 0) {
            EXPECT_EQ(RunAt(r, 0), fp.SiteID);
        }
        EXPECT_EQ(RunAt(r, id + 4), device.i8_Model);
        // The optional site id and the model shift the rest as in the meter record, only with the
        // start mark at 11 when nothing is added. With a plain site id switched on, head is 1, the
        // mark is field 12 and the data starts at 13.
        const size_t head = id + FieldsOf(device.i8_Model) - 1;
        // The data bytes, or a failure text per byte, between the marks.
        const size_t tail = 4;  // end mark, read time, tx status, tx time
        // Compared as a whole std::string, so the NUL mark must come back as a text of length one;
        // it does not end the record head as it does for the meter.
        EXPECT_EQ(TextAt(r, head + 11), fp.Registerstartmark);
        EXPECT_EQ(DataAt(r, head + 12, tail),
                  Joined(std::vector<std::string>(data.size(), ok ? "AB" : fp.FailureDataCharacter),
                         "-"));
        EXPECT_EQ(TextAt(r, r.values.size() - tail), fp.Registerendmark);
    };
    for (int32_t site : rs::kSiteIDEnableRange) {
        for (int type : rs::kRecordTypeRange) {
            for (bool ok : rs::kReadOkRange) {
                for (int32_t id : kRequestIds) {
                    fp.FailureDataCharacter =
                        kFailureTexts[static_cast<size_t>(type) % kFailureTexts.size()];
                    fp.SiteIDEnable = site;
                    fp.Registerstartmark = "<";
                    fp.Registerendmark = ">";
                    rs::RecordHeader header;
                    header.device_number = id == 0 ? 1 : 10;
                    header.record_type = type;
                    header.req_id = id;
                    header.interface_id = 1;
                    check(header, ok);
                }
            }
        }
    }
    // With this failure text a failed read spreads over 251 fields: an empty text, 249 lone
    // hyphens and an empty text. The reader has to find the end mark behind them for any mark,
    // including the hyphen itself.
    fp.FailureDataCharacter = "\",\"";
    for (const std::string& mark : AllMarks()) {
        fp.Registerstartmark = mark;
        fp.Registerendmark = mark;
        check(rs::RecordHeader{1, 0, 1, 1}, true);
        check(rs::RecordHeader{1, 0, 1, 1}, false);
    }
    // A model and a site id that hold `","`, a failure text that writes a
    // bare number between the register marks.
    fp.Registerstartmark = "<";
    fp.Registerendmark = ">";
    fp.FailureDataCharacter = kBareNumberCut;
    fp.SiteIDEnable = 1;
    for (const std::string& site : {kLongId, kCutId}) {
        for (const std::string& model : kCutTexts) {
            fp.SiteID = site;
            device.i8_Model = model;
            check(rs::RecordHeader{1, 0, 7, 1}, true);
            check(rs::RecordHeader{1, 0, 7, 1}, false);
        }
    }
}

TEST(RecordsRoundTrip, SnmpDevice) {
    namespace snmp = gw::snmp;
    snmp::SNMPMainStructure s;
    s.FixedPacket.DeviceID = kLongId;
    s.FailureDataCharacter = "NA";
    snmp::SNMPDevice device;
    device.i8_Model = kModel;
    device.i8_SNMPDeviceType = "ups, online";
    device.i8_IPAddress = "10.0.0.5:1161";
    device.i8_PortNumber = INT32_MAX;
    device.ParametersNames = {"upsBatteryStatus", "upsInputVoltage", "sysDescr"};
    // The agent's answers as snmpget prints them: a text with commas and
    // quotes, numbers at their limits.
    const snmp::CommandRunner run = [](const std::vector<std::string>& argv, std::string* out) {
        // The parameter name is taken from the last argument and matched by its beginning only, so
        // anything the poller appends to the name does no harm. A name that is neither of the two
        // tested gets the Gauge32 answer; here that is upsInputVoltage.
        const std::string& name = argv.back();
        *out = name.rfind("sysDescr", 0) == 0     ? "STRING: \"UPS, \"big\" model\"\n"
               : name.rfind("upsBattery", 0) == 0 ? "INTEGER: -2147483648\n"
                                                  : "Gauge32: 4294967295\n";
        return 0;
    };
    const auto check = [&](const snmp::SnmpRequest& request, bool ok) {
        std::string data_text;
        if (ok) {
            // On failure ASSERT leaves the lambda, so no record is built from a half-filled data
            // text; the loops go on with the next request.
            ASSERT_EQ(snmp::ReadSNMP(
                          s, device, {}, run, [](const std::string&) {}, &data_text),
                      0);
        } else {
            data_text = snmp::FailureDataText(s, device);
        }
        const std::string record =
            snmp::BuildSNMPRecord(s, request, device, data_text, "2024-05-01 10:00:00");
        const StoredRecord r = ReadPolled(gw::records::kSNMP, record, request.device_number);
        EXPECT_EQ(r.request_id, request.req_id);
        EXPECT_EQ(r.line, request.interface_id);
        const size_t id = s.FixedPacket.DeviceIDEnable == 1 ? FieldsOf(s.FixedPacket.DeviceID) : 0;
        if (id > 0) {
            EXPECT_EQ(RunAt(r, 0), s.FixedPacket.DeviceID);
        }
        // The device's name, type and address: one run of texts.
        EXPECT_EQ(RunAt(r, id + 4), device.i8_Model + "\",\"" + device.i8_SNMPDeviceType + "\",\"" +
                                        device.i8_IPAddress);
        // Name, type and address take one field each when plain, and the 3 removes these, leaving
        // the device id's fields and any surplus. With an id of 2 fields and a name and type of 4
        // each, head is 2 + 4 + 4 + 1 - 3 = 8, so the start mark is field 17 and the data starts
        // at 18.
        const size_t head = id + FieldsOf(device.i8_Model) + FieldsOf(device.i8_SNMPDeviceType) +
                            FieldsOf(device.i8_IPAddress) - 3;
        // The values, or a failure text per parameter, between the marks.
        const size_t tail = 4;  // end mark, read time, tx status, tx time
        EXPECT_EQ(TextAt(r, head + 9), s.FixedPacket.Registerstartmark);
        // The expected text shows what the poller does to an answer: the type word goes, double
        // quotes become single ones and a comma becomes a blank, hence the two blanks after UPS.
        // Text from an agent therefore cannot cut the record, unlike the configured failure text,
        // which is written as it is.
        EXPECT_EQ(DataAt(r, head + 10, tail),
                  ok ? "upsBatteryStatus:-2147483648-upsInputVoltage:4294967295-"
                       "sysDescr:'UPS  'big' model'"
                     : Joined(std::vector<std::string>(3, s.FailureDataCharacter), "-"));
        EXPECT_EQ(TextAt(r, r.values.size() - tail), s.FixedPacket.Registerendmark);
    };
    for (int32_t id_enable : snmp::kDeviceIDEnableRange) {
        for (int type : snmp::kRecordTypeRange) {
            for (bool ok : snmp::kReadOkRange) {
                for (int32_t id : kRequestIds) {
                    s.FailureDataCharacter =
                        kFailureTexts[static_cast<size_t>(type) % kFailureTexts.size()];
                    s.FixedPacket.DeviceIDEnable = id_enable;
                    s.FixedPacket.Registerstartmark = "<";
                    s.FixedPacket.Registerendmark = ">";
                    snmp::SnmpRequest request;
                    request.record_type = type;
                    request.req_id = id;
                    request.interface_id = 1;
                    request.device_number = id == 0 ? 1 : 10;
                    check(request, ok);
                }
            }
        }
    }
    s.FailureDataCharacter = "\",\"";
    for (const std::string& mark : AllMarks()) {
        s.FixedPacket.Registerstartmark = mark;
        s.FixedPacket.Registerendmark = mark;
        check(snmp::SnmpRequest{0, 1, 1, 1}, true);
        check(snmp::SnmpRequest{0, 1, 1, 1}, false);
    }
    // A device name, type and id that hold `","`, a failure text that writes
    // a bare number between the register marks.
    s.FixedPacket.Registerstartmark = "<";
    s.FixedPacket.Registerendmark = ">";
    s.FailureDataCharacter = kBareNumberCut;
    s.FixedPacket.DeviceIDEnable = 1;
    for (const std::string& id : {kLongId, kCutId}) {
        // The same text serves as name and type, so two split texts stand next to each other in
        // one run. The reader cannot tell where the name ends, which is why check compares the
        // joined run and not the single fields.
        for (const std::string& name : kCutTexts) {
            SCOPED_TRACE("DeviceID " + id + " name and type " + name);
            s.FixedPacket.DeviceID = id;
            device.i8_Model = name;
            device.i8_SNMPDeviceType = name;
            check(snmp::SnmpRequest{0, 9, 1, 1}, true);
            check(snmp::SnmpRequest{0, 9, 1, 1}, false);
        }
    }
}

// What is kept stricter than the writers: a record mark that is a double
// quote gives a text that ends at once with something after it, so no reader
// can cut the record at its fields; it is refused, with the reason, also
// where the data between the marks is written as several texts.
TEST(RecordsRoundTrip, DoubleQuoteMarkIsRefused) {
    gw::ovesta::InputPubConfig c;
    c.Generic.i32_HoldPrevState = 1;
    c.FixedPacket.Registerstartmark = "\"";
    c.FixedPacket.Registerendmark = ">";
    StoredRecord r;
    std::string error;
    // The packed values are passed in by hand, as the record is refused for its start mark and
    // needs no table of readings.
    EXPECT_FALSE(ReadStoredRecord(gw::records::kTemperature,
                                  gw::ovesta::BuildTemperatureRecord(c, 1, "\"\",\"t\","), &r,
                                  &error));
    EXPECT_FALSE(error.empty());

    const std::string quote = "\"";
    const std::string cut = "\",\"";
    // One mark at a time is the double quote while the other stays plain, so a refusal can be put
    // down to that mark and both positions are covered for all three pollers.
    for (const bool start : {true, false}) {
        SCOPED_TRACE(start ? "start mark" : "end mark");
        auto params = std::make_unique<gw::meter::SendParams>();
        gw::meter::FixedPacketConfig& fp = params->FixedPacketConfig;
        fp.MultiblockEnable = 1;
        fp.BlockSeperatorCharacter = cut;
        fp.Individualregisterstartmark = start ? quote : "<";
        fp.Individualregisterendmark = start ? ">" : quote;
        gw::meter::MeterConfig& m = params->RS485PortConfig[0].Meters[0];
        gw::meter::BlockResult blocks[2] = {{true, "1-2"}, {true, "3-4"}};
        const std::string record =
            gw::meter::BuildMeterRecord(*params, gw::meter::MeterRequest(),
                                        gw::meter::BuildRegisterField(*params, m, blocks, 2), "t");
        int32_t index = 0;
        std::string stored;
        // The split must still succeed: the mark lies well behind the leading index, so the
        // refusal has to come from reading the stored part. ASSERT stops here because without that
        // part the next check would prove nothing.
        ASSERT_TRUE(SplitPolledRecord(record, &index, &stored, &error));
        // The same error text is used for all records of this test. Without clearing it, a reason
        // left from an earlier refusal would satisfy the check that this one gave a reason. The
        // two pollers below need the same step.
        error.clear();
        EXPECT_FALSE(ReadStoredRecord(gw::records::kRS485, stored, &r, &error)) << record;
        EXPECT_FALSE(error.empty());

        gw::records::IoFixedPacketConfig io;
        // The cut as failure text plus a failed read makes this record's data span several texts,
        // as the block separator did for the meter. The marks are copied from the meter's
        // settings, so this round tests the same position.
        io.FailureDataCharacter = cut;
        io.Registerstartmark = fp.Individualregisterstartmark;
        io.Registerendmark = fp.Individualregisterendmark;
        gw::rs232::RS232Device device;
        device.i32_NumberOfRegisters = 2;
        const std::string rs232 =
            gw::rs232::BuildRS232Record(gw::rs232::RecordHeader{1, 0, 1, 1}, device, io,
                                        gw::rs232::DataText(false, device, io, {}), "t");
        ASSERT_TRUE(SplitPolledRecord(rs232, &index, &stored, &error));
        error.clear();
        EXPECT_FALSE(ReadStoredRecord(gw::records::kRS232, stored, &r, &error)) << rs232;
        EXPECT_FALSE(error.empty());

        gw::snmp::SNMPMainStructure s;
        s.FailureDataCharacter = cut;
        s.FixedPacket.Registerstartmark = io.Registerstartmark;
        s.FixedPacket.Registerendmark = io.Registerendmark;
        gw::snmp::SNMPDevice snmp_device;
        // Two parameters give two failure texts around a hyphen, which are read as an empty text,
        // a hyphen and an empty text, enough to have several fields between the marks.
        snmp_device.ParametersNames = {"a", "b"};
        const std::string snmp =
            gw::snmp::BuildSNMPRecord(s, gw::snmp::SnmpRequest{0, 1, 1, 1}, snmp_device,
                                      gw::snmp::FailureDataText(s, snmp_device), "t");
        ASSERT_TRUE(SplitPolledRecord(snmp, &index, &stored, &error));
        error.clear();
        EXPECT_FALSE(ReadStoredRecord(gw::records::kSNMP, stored, &r, &error)) << snmp;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
