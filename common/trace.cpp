/*
 * Writes one trace line per call to standard output.
 */
#include "common/trace.h"

#include <cstdio>

void TraceLine(const char* module, int line, const char* function, const char* what) {
    std::printf("FILE:%s:LINE:%d:FUNCTION:%s:%s\n", module, line, function, what);
}
