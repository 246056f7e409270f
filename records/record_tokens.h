// The comma-separated fields every message form is cut into; a DbPacket (one
// stored row of the collector, its column values joined with
// ",") split into its values, and the readings of a value the documents use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::records {

// Values kept of a record and their length unless told otherwise: the fields
// the HTTP forwarder keeps of a DbPacket, and the longest value the collector
// writes into one (records/db_packet.h).
constexpr size_t kRecordTokensMax = 50;
constexpr size_t kRecordTokenLengthMax = 1999;

// The lowest and highest value a writer puts in one field of a message, as
// its settings, commands and counters allow. Each message keeps the ranges of
// its writers beside its writer function, and its round-trip test reads what
// the writer writes at both ends of every range.
struct WriterRange {
    int64_t lo;
    int64_t hi;
};

// The comma-separated fields of a message or record: cut at every ',' (no
// quoting: a ',' inside quotes still cuts), keeping empty fields, so
// positions never shift; a text without ',' is one field and the empty text
// one empty field. At most `max_fields` fields are kept, each cut to
// `max_length` characters; the rest is ignored. Every message form of this
// floor splits its text here.
std::vector<std::string> SplitFields(const std::string& text, size_t max_fields = SIZE_MAX,
                                     size_t max_length = SIZE_MAX);

// The values of one record, counted from 0 (the start mark). A position the
// record does not reach reads as the empty text.
class RecordTokens {
  public:
    RecordTokens() = default;
    // The record's values as SplitFields cuts them.
    explicit RecordTokens(const std::string& record, size_t max_tokens = kRecordTokensMax,
                          size_t max_length = kRecordTokenLengthMax);

    const std::string& operator[](size_t position) const;
    size_t Count() const { return tokens_.size(); }

  private:
    std::vector<std::string> tokens_;
};

// The decimal integer at the start of `text` (after blanks and an optional
// sign; reading stops at the first other character; 0 without digits), held
// to the 32-bit range.
int32_t LeadingInteger(const std::string& text);

// A value its writer printed from a float with printf's "%f" forms (the
// analog event value, the analog output of ControlData): wholly a decimal
// number (common/number_parse.h) that a float holds, or "inf" / "-inf", which
// is what a float that overflowed prints. NaN ("nan", "-nan") is no reading
// and is refused, as is anything a float does not print ("1e39", "INF", " 5").
bool WrittenFloat(const std::string& text, float* value);

// Seconds since the epoch of a read time: a text of digits only is already a
// count of seconds (the collector can store read times that way); otherwise
// "%Y-%m-%d %H:%M:%S" is taken as local time, daylight saving decided by the
// zone. Prints "Unix Timestamp: %ld\n" on success; false (with "Invalid date
// format" printed) when the text is neither.
bool EpochFromReadTime(const std::string& read_time, int64_t* epoch);

}  // namespace gw::records
