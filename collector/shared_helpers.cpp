// Pieces of the collector that other daemons compile in (the command
// processor, the request scheduler, the alarm trigger). Kept apart from the
// collector's own readers so that linking one of them pulls in nothing else.
#include "collector/shared_helpers.h"

#include <cstdio>
#include <cstdlib>

#include "collector/corvane_types.h"
#include "common/number_parse.h"

int32_t gi32_RecordCount = 0;

const char* GetDataSourceName(int index) {
    switch (index) {
        case AIO:
            return "AIO";
        case DIO:
            return "DIO";
        case TEMPERATURE:
            return "TEMPERATURE";
        default:
            return nullptr;
    }
}

int CountRecordsCallback(void* data, int argc, char** argv, char** /*column_names*/) {
    int32_t* count = data != nullptr ? static_cast<int32_t*>(data) : &gi32_RecordCount;
    *count = 0;
    for (int i = 0; i < argc; ++i) {
        *count = argv[i] != nullptr ? gw::StrToLong32(argv[i], nullptr, 10) : 0;
        printf("total records = %d\n", *count);
    }
    return 0;
}
