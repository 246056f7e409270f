// The collector's record splitters over arbitrary message texts: the split at
// every comma with the numbered fields the dispatcher and the acknowledgement
// handling read (SplitFields, FieldAt, FieldToInt), the split of a record
// into the values of its row (SplitRecordValues, ParseBareNumber) and the
// modem analytics line (ParseModemAnalyticsLine). Besides the sanitizers, the
// properties every caller relies on are checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "collector/dispatcher.h"
#include "collector/record_fields.h"
#include "records/record_tokens.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The comma split loses nothing: joined again it is the text.
    const std::vector<std::string> fields = gw::records::SplitFields(text);
    std::string joined;
    for (size_t i = 0; i < fields.size(); ++i) {
        joined += (i == 0 ? "" : ",") + fields[i];
    }
    Check(joined == text);
    for (size_t n = 0; n <= fields.size() + 1; ++n) {
        const std::string field = FieldAt(fields, n);
        Check(n == 0 || n > fields.size() ? field.empty() : field == fields[n - 1]);
        FieldToInt(field);
    }

    std::vector<DbValue> values;
    std::string error;
    if (SplitRecordValues(text, &values, &error)) {
        Check(!values.empty());
        for (const DbValue& v : values) {
            // A text value never holds the quote that closed it.
            Check(v.kind != DbValue::kText || v.text.find('"') == std::string::npos);
        }
    } else {
        Check(!error.empty());
    }
    for (const std::string& field : fields) {
        DbValue v;
        ParseBareNumber(field, &v);
    }

    std::string network_operator;
    std::string network_mode;
    std::string signal_strength;
    ParseModemAnalyticsLine(text, &network_operator, &network_mode, &signal_strength);
    Check(network_operator.size() <= 49 && network_mode.size() <= 49 &&
          signal_strength.size() <= 49);
    return 0;
}
