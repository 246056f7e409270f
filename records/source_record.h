// The records the collector stores, one form per source, read as their
// producers write them (T a text between double quotes, N a bare number):
//   AIO          T start, T source, type (N, or "N" in the alarm record), N id,
//                status "%02x" bare, T values, T read time, N tx status,
//                T tx time, T end
//   DIO, Temperature
//                T start, T device, N type, N id, T "99", T values,
//                T read time, N tx status, T tx time, T end
//   RS485        N meter, [T device,] N type, N id, N line, N meter id,
//                T model, N meter type, N slave, T address, 7 T register
//                texts, T read time, N alarms, N events, T "00" (tx status),
//                T "00:00:00" (tx time), and a comma
//   RS232        N meter, [T site,] N type, N id, N line, N meter id, T model,
//                N meter type, N slave, 7 T data texts, T read time,
//                T "00", T "00:00:00"
//   SNMP         N device, [T device id,] N type, N id, N line, N device,
//                T name, T type, T address, N port, 4 T data texts,
//                T read time, T "00", T "00:00:00"
// A text is any text without a double quote; every bare number of a form is
// a whole number of 32 bits (the whole-number rule of common/number_parse.h).
// A configured text (the DIO and Temperature device id, the RS485 and RS232
// model, the SNMP device's name, type and address) is written as it is set,
// so one that holds `","` gives several texts: it takes the run of texts up
// to the next bare field. In the RS485, RS232 and SNMP records the data
// between the register marks (register blocks, data bytes, values) may be
// written as several fields: a block separator or failure text of `","`
// ends one text and starts the next, and one such as `",5,"` writes a bare
// number between them. Every field between the register marks is data, a
// text or a number; the fields after it are found from the end. The row
// takes one value per field, and the source's column file decides whether
// it fits.
// The RS485, RS232 and SNMP records carry their identifier field or not
// (DeviceIDEnable, SiteIDEnable of their producer): the texts before the
// first bare field are that field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/record_source.h"
#include "records/record_values.h"

namespace gw::records {

// What the collector takes of the part of a record it stores: the whole
// record of AIO, DIO and Temperature, the record after its first field of
// RS485, RS232 and SNMP.
struct StoredRecord {
    std::vector<RecordValue> values;  // the row's values of the record
    int32_t request_id = 0;
    int32_t line = 0;  // RS485, RS232, SNMP: the line (interface id)
    // Positions in `values` of the record's own transmit status and
    // transmit time, which the collector replaces with its own.
    size_t tx_status = 0;
    size_t tx_time = 0;
};

// Reads `stored` as the stored part of a record of `source`. False, with
// *error saying which field and why, when it is not of the source's form.
bool ReadStoredRecord(Source source, const std::string& stored, StoredRecord* record,
                      std::string* error);

// A received RS485, RS232 or SNMP record cut at its first comma: its first
// field (the meter or device number, a whole number) and the stored part.
bool SplitPolledRecord(const std::string& record, int32_t* index, std::string* stored,
                       std::string* error);

// The transmit time each producer writes into a record not yet sent: the
// value a new row keeps in its transmit-time column.
const char* UnsentTxTime(Source source);

}  // namespace gw::records
