/*
 * Turns a ControlData into its comma-separated order text and back, with the io type deciding the
 * form of the value field. WriteControlData checks no ranges and takes any io type, while
 * ReadControlData is stricter and hands back a control only after all six fields have passed.
 */
#include "records/control_data.h"

#include <cstdio>
#include <vector>

#include "common/number_parse.h"
#include "records/record_tokens.h"

namespace gw::records {

bool IsAnalogControlType(int32_t io_type) {
    return io_type == 4 || io_type == 6;
}

std::string WriteControlData(const ControlData& control) {
    std::string text =
        "<," + std::to_string(control.io_type) + "," + std::to_string(control.number) + ",";
    if (control.io_type == kControlDigitalOutput) {
        text += std::to_string(control.digital_value) + ",";
    } else if (IsAnalogControlType(control.io_type)) {
        // The largest float prints as 39 digits, so with sign, point, two decimals and comma the
        // text needs 44 characters and fits.
        char value[64];
        std::snprintf(value, sizeof value, "%.2f,", static_cast<double>(control.analog_value));
        text += value;
    }
    text += std::to_string(control.request_id) + ",>";
    text.push_back('\0');
    return text;
}

std::optional<ControlData> ReadControlData(const std::string& payload) {
    const std::vector<std::string> fields = SplitFields(payload.substr(0, payload.find('\0')));
    ControlData control;
    // The count is tested first because the later tests index up to fields[5].
    if (fields.size() != 6 || fields[0] != "<" || fields[5] != ">" ||
        !gw::WholeNumber(fields[1], &control.io_type) ||
        !gw::WholeNumber(fields[2], &control.number) ||
        !gw::WholeNumber(fields[4], &control.request_id)) {
        return std::nullopt;
    }
    if (control.io_type == kControlDigitalOutput
            ? !gw::WholeNumber(fields[3], &control.digital_value)
            : !WrittenFloat(fields[3], &control.analog_value)) {
        return std::nullopt;
    }
    return control;
}

}  // namespace gw::records
