// The per-database column files (name = value lines) and control files
// (libconfig) of the six record databases.
#pragma once

#include <string>
#include <vector>

#include "collector/corvane_types.h"

// The six paths of each kind in the readers' argument order (AIO, DIO, RS485,
// RS232, Temperature, SNMP).
void CorvaneDBPathsInReaderOrder(const char* columns[6], const char* ctrls[6]);

// Column files: DatabaseName, TableName (any case), every other line a column
// name in file order. Only enabled sources are read. Always 0.
int ReadCorvaneDBColumnsConfig(CorvaneMainStructure* s, const char* aio, const char* dio,
                               const char* rs485, const char* rs232, const char* temperature,
                               const char* snmp);
// Control files, ring parameters: <P>RecordNumber, <P>MaxRowsCount,
// <P>DatabaseAccessWaitInterval, <P>MaxDatabaseAccessRetry. Always 0.
int ReadCorvaneDBCtrlConfig(CorvaneMainStructure* s, const char* aio, const char* dio,
                            const char* rs485, const char* rs232, const char* temperature,
                            const char* snmp);
// Control files, the names and values of the UPDATE and the SELECT. Always 0.
int ReadCorvaneDBCtrlUpdateConfig(CorvaneMainStructure* s, const char* aio, const char* dio,
                                  const char* rs485, const char* rs232, const char* temperature,
                                  const char* snmp);

// The control-file keys naming the columns of a source's DbPacket, in packet
// order; "SiteID" and "SoftwareVer" stand for the fixed column names.
const std::vector<std::string>& DbPacketColumnKeys(Source src);

// The largest ring a source can have (<P>MaxRowsCount).
constexpr int32_t kMaxRingRows = 32767;
// The ring size taken for a configured <P>MaxRowsCount: above kMaxRingRows
// it is kMaxRingRows, below 1 it is 0 (no ring), each with a warning naming
// `key` and the file `path`.
uint16_t RingSize(const std::string& path, const std::string& key, int32_t value);
