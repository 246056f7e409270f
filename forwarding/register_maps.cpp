/*
 * Loads the register maps of the meters on an RS485 line and later uses them to turn raw register
 * blocks into text values. ReadEnergyMeterConfigsOfLine holds the meter and map counts to the
 * table sizes, and ConvertRegisterBlock relies on those counts when it indexes the tables. Each
 * map that starts inside a block yields one ConvertedValue, even if its registers could not be
 * read, so RegisterBlockCsv can keep the columns in place.
 */
#include "forwarding/register_maps.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "common/config_reader.h"
#include "common/number_parse.h"
#include "records/register_values.h"

namespace gw::fwd {

namespace {

// Reads a per-meter or per-map integer; a missing key leaves 0.
int ReadInt(const ConfigReader& file, const std::string& key, int32_t* member) {
    // The value passes through a local so that the member is written only after a successful read.
    int32_t value = 0;
    if (!file.Int(key, &value)) {
        printf("No '%s' setting in configuration file\n", key.c_str());
        return -1;
    }
    *member = value;
    return 0;
}

// Holds a count to 0..max, since it is used as a loop bound over fixed tables. With a max of 4, a
// value of 6 gives 4 and a printed line, while -3 gives 0 silently.
int32_t Bounded(int32_t value, int32_t max, const char* what, const std::string& path) {
    if (value > max) {
        printf("%s of %d in '%s' exceeds %d; only %d are used\n", what, value, path.c_str(), max,
               max);
        return max;
    }
    return value < 0 ? 0 : value;
}

// The register word of a register token of hexadecimal digits. A token that
// is anything else (the poller's failure mark for a register it could not
// read, an empty token) is no reading: false.
bool RegisterWord(const std::string& token, uint16_t* word) {
    // Eight hexadecimal digits are the most that fit 32 bits; of these only the low 16 bits are
    // kept, so "00012345" gives 0x2345. The digit check also refuses signs, blanks and a "0x"
    // prefix.
    if (token.empty() || token.size() > 8 ||
        token.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    *word = static_cast<uint16_t>(StrToULong32(token.c_str(), nullptr, 16) & 0xFFFFu);
    return true;
}

}  // namespace

int ReadEnergyMeterConfigsOfLine(RS485LineConfig& line_config, int line, const std::string& path,
                                 const char* record_name) {
    ConfigReader file;
    if (!file.Load(path)) {
        return -1;
    }
    // Lines count from 1, the printed array index from 0.
    const int entry = line - 1;
    int32_t value = 0;
    if (file.Int("NoOfDevices", &value)) {
        // Stored as read, without a bound; the loops below run on i32_NoOfMetersPerLine instead.
        line_config.i32_NumberOfMeters = value;
        printf("%s.RS485PortConfig[%d].i32_NumberOfMeters = %d\n", record_name, entry, value);
    } else {
        printf("Fail to read parameter '%s'\n", "NoOfDevices");
    }
    const std::string meters_key = "NoOfEMetersInLine" + std::to_string(line);
    if (file.Int(meters_key, &value)) {
        line_config.i32_NoOfMetersPerLine =
            Bounded(value, kMaxMetersPerLine, meters_key.c_str(), path);
        printf("%s.RS485PortConfig[%d].i32_NoOfMetersPerLine = %d\n", record_name, entry,
               line_config.i32_NoOfMetersPerLine);
    } else {
        printf("Fail to read parameter '%s'\n", meters_key.c_str());
    }
    // Taken from the structure, not from the file: if the key was missing, the count already there
    // drives the loops and has to be within kMaxMetersPerLine.
    const int meters = line_config.i32_NoOfMetersPerLine;
    for (int m = 1; m <= meters; ++m) {
        std::string key = "NoOfBlocks" + std::to_string(line) + "_" + std::to_string(m);
        ReadInt(file, key, &line_config.NumOfBlocksPerMeter[m - 1]);
    }
    for (int m = 1; m <= meters; ++m) {
        // The map keys carry only the meter number, so two lines read from the same file get the
        // same maps.
        std::string key = "NumberOfRegisterMaps_" + std::to_string(m);
        int32_t maps = 0;
        if (ReadInt(file, key, &maps) == 0) {
            line_config.NumOfRegisterMapsPerMeter[m - 1] =
                Bounded(maps, kMaxRegisterMapsPerMeter, key.c_str(), path);
        }
    }
    // Runs after the map counts have been bounded, as they limit the second index into Maps.
    // Key_2_1, for example, fills Maps[1][0].
    for (int m = 1; m <= meters; ++m) {
        for (int j = 1; j <= line_config.NumOfRegisterMapsPerMeter[m - 1]; ++j) {
            RegisterMap& map = line_config.Maps[m - 1][j - 1];
            const std::string suffix = "_" + std::to_string(m) + "_" + std::to_string(j);
            std::string text;
            if (file.String("Key" + suffix, &text, 99)) {
                map.Key = text;
                printf("%s.RS485PortConfig[%d].Key[%d][%d]: %s\n", record_name, entry, m - 1, j - 1,
                       map.Key.c_str());
            } else {
                printf("No '%s' setting in configuration file\n", ("Key" + suffix).c_str());
            }
            ReadInt(file, "SelectRegister" + suffix, &map.SelectRegister);
            ReadInt(file, "RegisterCount" + suffix, &map.RegisterCount);
            ReadInt(file, "DataType" + suffix, &map.DataType);
            printf(
                "%s.RS485PortConfig[%d].Map[%d][%d]: SelectRegister %d RegisterCount %d "
                "DataType %d\n",
                record_name, entry, m - 1, j - 1, map.SelectRegister, map.RegisterCount,
                map.DataType);
        }
    }
    return 0;
}

// Gives one value for each map of the meter whose first register lies in the block, in map order.
// The line counts from 1, the meter position from 0; a position outside the tables gives an empty
// result.
std::vector<ConvertedValue> ConvertRegisterBlock(const RS485PortConfig& ports,
                                                 const ConversionSettings& settings,
                                                 int meter_position, int line,
                                                 int32_t first_register, int32_t register_count,
                                                 const std::string& block_data) {
    std::vector<ConvertedValue> values;
    if (line < 1 || line > 2 || meter_position < 0 || meter_position >= kMaxMetersPerLine) {
        return values;
    }
    // The block's register words, freshly split for every block so that no
    // value of another block or record can leak in; line ends are not part
    // of any word.
    std::vector<std::string> words;
    size_t start = 0;
    // Splits at dashes up to the configured number of words. "0001-0002" gives two words; an empty
    // block still gives one empty word, which later fails as a number.
    while (words.size() < settings.max_register_tokens) {
        size_t dash = block_data.find('-', start);
        std::string word =
            block_data.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
        std::string clean;
        for (char c : word) {
            if (c != '\r' && c != '\n') {
                clean.push_back(c);
            }
        }
        words.push_back(clean);
        if (dash == std::string::npos) {
            break;
        }
        start = dash + 1;
    }
    // Registers present in the block.
    const int64_t available =
        std::min<int64_t>(static_cast<int64_t>(words.size()), std::max<int32_t>(register_count, 0));

    const RS485LineConfig& line_config = ports[line - 1];
    const int maps = line_config.NumOfRegisterMapsPerMeter[meter_position];
    for (int k = 0; k < maps; ++k) {
        const RegisterMap& map = line_config.Maps[meter_position][k];
        // A map that starts outside the block is skipped without an entry. The end of the block is
        // computed in 64 bits because first_register + register_count could overflow 32.
        if (register_count <= 0 || map.SelectRegister < first_register ||
            static_cast<int64_t>(map.SelectRegister) >=
                static_cast<int64_t>(first_register) + register_count) {
            continue;
        }
        ConvertedValue converted;
        converted.key = map.Key;
        // Judged by the place in the configured list: if the last map lies in another block, no
        // value of this block carries the mark.
        converted.meter_last = (k == maps - 1);
        // Offset into the words: a block starting at register 100 and a map selecting 104 give
        // index 4.
        const int64_t first = static_cast<int64_t>(map.SelectRegister) - first_register;
        const int64_t end = first + std::max<int32_t>(map.RegisterCount, 0);
        const int32_t needed = gw::records::RegistersNeeded(map.DataType);
        // An unknown type still gets an entry, marked unsupported, so that its CSV column remains.
        if (map.DataType < 0 || map.DataType > 11) {
            printf("Unsupported DataType: %d\n", map.DataType);
            converted.supported = false;
            values.push_back(converted);
            continue;
        }
        // Registers used per element. The fallback to 1 keeps the loop moving, since a step of 0
        // would never end it. A RegisterCount of 4 with two registers per element gives two
        // elements.
        const int step = (map.DataType == 0) ? 1 : (needed > 0 ? needed : 1);
        std::string text;
        bool missing = false;
        for (int64_t i = first; i < end; i += step) {
            // Checked before any word is touched, which also covers the access to i + 1 below.
            // With 5 words, an element of two registers at index 4 needs 6 and makes the value
            // missing.
            if (i + step > available) {
                missing = true;
                break;
            }
            const std::string& token = words[static_cast<size_t>(i)];
            uint16_t r0 = 0;
            uint16_t r1 = 0;
            // Type 0 passes tokens on as text, so it skips this check and even a failure mark goes
            // through unchanged. The second word is parsed only for types that span two registers.
            if (map.DataType != 0 &&
                (!RegisterWord(token, &r0) ||
                 (step > 1 && !RegisterWord(words[static_cast<size_t>(i + 1)], &r1)))) {
                missing = true;  // a failed register gives no number
                break;
            }
            char buffer[64];
            std::string piece;
            switch (map.DataType) {
                case 0:
                    piece = token;
                    break;
                case 1:
                    // Types 1 and 2 differ only in which of the two registers is handed over
                    // first.
                    snprintf(
                        buffer, sizeof(buffer), "%.4f",
                        gw::records::DecodeIEEE754Float(gw::records::CombineRegisters(r0, r1)));
                    piece = buffer;
                    break;
                case 2:
                    snprintf(
                        buffer, sizeof(buffer), "%.4f",
                        gw::records::DecodeIEEE754Float(gw::records::CombineRegisters(r1, r0)));
                    piece = buffer;
                    break;
                case 3:
                    snprintf(buffer, sizeof(buffer), "%u",
                             static_cast<unsigned>(gw::records::RegisterToUint16(r0)));
                    piece = buffer;
                    break;
                case 4:
                    snprintf(buffer, sizeof(buffer), "%u",
                             static_cast<unsigned>(gw::records::RegisterToUint16Swapped(r0)));
                    piece = buffer;
                    break;
                case 5:
                    snprintf(buffer, sizeof(buffer), "%d",
                             static_cast<int>(gw::records::RegisterToInt16(r0)));
                    piece = buffer;
                    break;
                case 6:
                    snprintf(buffer, sizeof(buffer), "%d",
                             static_cast<int>(gw::records::RegisterToInt16Swapped(r0)));
                    piece = buffer;
                    break;
                case 7:
                    snprintf(buffer, sizeof(buffer), "%" PRIu32,
                             gw::records::RegistersToUint32_1234(r0, r1));
                    piece = buffer;
                    break;
                case 8:
                    snprintf(buffer, sizeof(buffer), "%" PRIu32,
                             gw::records::RegistersToUint32_4321(r0, r1));
                    piece = buffer;
                    break;
                case 9:
                    snprintf(buffer, sizeof(buffer), "%" PRId32,
                             gw::records::RegistersToInt32_1234(r0, r1));
                    piece = buffer;
                    break;
                case 10:
                    snprintf(buffer, sizeof(buffer), "%" PRId32,
                             gw::records::RegistersToInt32_4321(r0, r1));
                    piece = buffer;
                    break;
                case 11:
                    // Any nonzero word counts as true, so 0x0001 and 0x0100 both give BoolTrue.
                    piece = r0 != 0 ? settings.BoolTrue : settings.BoolFalse;
                    break;
            }
            // Separates the elements of one map, as in "12,13"; a RegisterCount of 0 or less never
            // gets here and leaves the text empty.
            if (i != first) {
                text += ",";
            }
            text += piece;
        }
        // One unreadable register empties the whole value, including elements already converted,
        // because a shortened list would look like a complete reading.
        converted.value = missing ? std::string() : text;
        values.push_back(converted);
    }
    return values;
}

// Each entry ends with a comma, the last one too, and an unsupported one adds nothing before it:
// "5", unsupported and "7" give "5,,7,". With new_line each comma is followed by a line end.
std::string RegisterBlockCsv(const std::vector<ConvertedValue>& values, bool new_line) {
    std::string text;
    for (const ConvertedValue& value : values) {
        if (value.supported) {
            text += value.value;
        }
        text += ",";
        if (new_line) {
            text += "\n";
        }
    }
    return text;
}

}  // namespace gw::fwd
