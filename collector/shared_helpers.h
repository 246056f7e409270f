// Collector functions that other daemons compile in: the data source names
// of DataSourcesConfig.cfg and the row-count callback. (SigHandler is in
// sig_handler.h.)
#pragma once

#include <cstdint>

// "AIO" for 0, "DIO" for 1, "TEMPERATURE" for 2, nullptr for any other index.
const char* GetDataSourceName(int index);

// Row callback of "SELECT COUNT(*) FROM <table>": stores each column value,
// read as a decimal number (NULL as 0), into the count that `data` points to
// (an int32_t), or into gi32_RecordCount when `data` is null, and prints
// "total records = %d\n". Returns 0.
int CountRecordsCallback(void* data, int argc, char** argv, char** column_names);
extern int32_t gi32_RecordCount;
