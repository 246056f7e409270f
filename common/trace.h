// Trace lines at the entry and exit of functions, on standard output:
//   "FILE:%s:LINE:%d:FUNCTION:%s:START\n" / "...:END\n"
// with the module name, the line and the function's name.
#pragma once

void TraceLine(const char* module, int line, const char* function, const char* what);

#define TRACE_START(module) TraceLine((module), __LINE__, __func__, "START")
#define TRACE_END(module) TraceLine((module), __LINE__, __func__, "END")
