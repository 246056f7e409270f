// The board's GPIO lines through the kernel's sysfs interface
// (/sys/class/gpio/export, unexport, gpio<n>/direction, gpio<n>/value).
//
// Each operation opens the one sysfs file it needs, does one read or write and
// closes it again; nothing is cached. Results: 0 success, -1 failure, with the
// lines the digital I/O service and the digital test tools print.
//
// The files are reached through a GpioBackend:
// - the sysfs backend opens the files themselves (below GATEWAY_ROOT when it is
//   set, where they are plain files of a test or demo tree);
// - the simulated backend works on the same tree but behaves as the kernel
//   does where a plain file cannot: a write to export creates gpio<n>/ (an
//   input reading 0) and fails with EBUSY when the line is exported already,
//   a write to unexport removes it, and a line whose direction is "in"
//   refuses a write to its value file. Tests select it with SelectGpioBackend,
//   or a process with GW_GPIO_BACKEND=simulated (honoured only under
//   GATEWAY_ROOT, never on the board's own files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gw::io {

// Outcome of one file access of a backend.
enum class GpioFileResult {
    kOk,
    kOpenFailed,  // the file could not be opened (errno tells why)
    kIoFailed,    // opened, but the read or write failed (errno tells why)
};

class GpioBackend {
  public:
    virtual ~GpioBackend() = default;
    // True when the board path exists.
    virtual bool Exists(const std::string& board_path) = 0;
    // Opens the board path for writing (read-write with `read_write`), writes
    // `data` with one write call and closes it; *written gets the count.
    virtual GpioFileResult Write(const std::string& board_path, const std::string& data,
                                 bool read_write, size_t* written) = 0;
    // Opens the board path read-only, reads at most `size` bytes with one read
    // call and closes it; *got gets the count.
    virtual GpioFileResult Read(const std::string& board_path, char* buffer, size_t size,
                                size_t* got) = 0;
};

GpioBackend& SysfsGpioBackend();
GpioBackend& SimulatedGpioBackend();

// The backend every operation below uses. Unless one was selected, the sysfs
// backend (or the simulated one, see above).
GpioBackend& ActiveGpioBackend();
// Selects `backend` for this process; nullptr returns to the default.
void SelectGpioBackend(GpioBackend* backend);

// How much an operation prints: everything, or (the digital-input tool's
// form) only its failure lines, each followed by an END trace line.
enum class GpioVerbosity { kFull, kQuiet };

// Board paths of one line's files.
std::string GpioValuePath(uint32_t gpio);
std::string GpioDirectionPath(uint32_t gpio);

// 0 when the line's value file exists (the line is exported), -1 otherwise.
int GPIO_EXPORT_VERIFY(uint32_t gpio, GpioVerbosity verbosity = GpioVerbosity::kFull);
// Writes the number to the export file. 0, or -1 (an exported line fails
// with the kernel's error).
int GPIO_EXPORT(uint32_t gpio, GpioVerbosity verbosity = GpioVerbosity::kFull);
// Writes the number to the unexport file. 0 or -1.
int GPIO_UNEXPORT(uint32_t gpio);
// Writes `direction` ("in" or "out") to the line's direction file. 0 or -1.
int GPIO_DIRECTION(uint32_t gpio, const char* direction);
// Reads the one level character of the line into *value. 0, or -1 when the
// file cannot be opened or read, or holds no byte (*value is then unchanged).
int GPIO_READ(uint32_t gpio, uint8_t* value, GpioVerbosity verbosity = GpioVerbosity::kFull);
// Writes the level character `value` ('0' or '1') to the line, only when its
// direction file reads "out". 0, or -1 (also for an input line: nothing
// written).
int GPIO_WRITE(uint32_t gpio, uint8_t value);
// Writes `value` into /sys/class/gpio/gpio<gpio>/value (under the root), as
// "echo \"<value>\" > ..." did. The GPIO must already be exported and set as
// an output; nothing here does that. The result of the write is not examined:
// always 0. Trace lines START/END.
int Toggle_GPIO(int gpio, int value);
// Reads lines pins[0..count-1] into values[0..count-1] in order and stops at
// the first line that cannot be read: the bytes read before stay, the others
// are untouched. 0 when every line was read (also for count 0), -1 otherwise
// or for a null table.
int READ_ALL_GPIO_DIGITAL_IN(uint8_t* values, const uint32_t* pins, uint8_t count);
// Prints the digital-input tool's usage text.
void HELP_READ_ALL_GPIO_DIGITAL_IN();

}  // namespace gw::io
