/*
 * Carries out GPIO operations as short file accesses under /sys/class/gpio and reports each as 0
 * or -1 with printed lines. Most operations build a board path, ask ActiveGpioBackend for the
 * backend in force at that moment, and turn its result into messages; Toggle_GPIO writes through
 * EchoToFile instead. The simulated backend inherits the plain file access and steps in only for
 * writes that have an effect in the kernel which a plain file lacks. A line must be exported
 * before its direction and value files can be used, and GPIO_WRITE also needs the direction to be
 * "out".
 */
#include "io/gpio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/file_utils.h"
#include "common/number_parse.h"
#include "common/root_path.h"
#include "common/trace.h"
#include "common/unique_handle.h"

namespace gw::io {

namespace {

constexpr const char* kModule = "GPIO_Functions";
constexpr const char* kReadAllModule = "DigitalInputs";
constexpr const char* kExportPath = "/sys/class/gpio/export";
constexpr const char* kUnexportPath = "/sys/class/gpio/unexport";
constexpr const char* kGpioDir = "/sys/class/gpio/gpio";

// Plain open/read/write on the files themselves.
class SysfsBackend : public GpioBackend {
  public:
    // Every stat failure gives false, a path that may not be searched as well as a missing one.
    bool Exists(const std::string& board_path) override {
        struct stat st;
        return stat(RootPath(board_path).c_str(), &st) == 0;
    }

    GpioFileResult Write(const std::string& board_path, const std::string& data, bool read_write,
                         size_t* written) override {
        *written = 0;
        // Without O_CREAT a missing file is an open failure, which is how a line that is not
        // exported shows up. Without O_TRUNC a plain file keeps whatever lies beyond the bytes
        // written.
        gw::UniqueFd fd(open(RootPath(board_path).c_str(), read_write ? O_RDWR : O_WRONLY));
        if (!fd) {
            return GpioFileResult::kOpenFailed;
        }
        const ssize_t n = write(fd.get(), data.data(), data.size());
        // Closing the descriptor may change errno, so the value of the write is saved first and
        // restored for the caller.
        const int err = errno;
        fd.reset();
        if (n < 0) {
            errno = err;
            return GpioFileResult::kIoFailed;
        }
        *written = static_cast<size_t>(n);
        // A short write is kOk as well; a caller that needs all bytes has to compare *written with
        // the size it passed.
        return GpioFileResult::kOk;
    }

    GpioFileResult Read(const std::string& board_path, char* buffer, size_t size,
                        size_t* got) override {
        *got = 0;
        gw::UniqueFd fd(open(RootPath(board_path).c_str(), O_RDONLY));
        if (!fd) {
            return GpioFileResult::kOpenFailed;
        }
        // End of file gives kOk with a count of 0, and no terminator is added. Callers that treat
        // the buffer as text pass a zeroed array larger than the size they ask for.
        const ssize_t n = read(fd.get(), buffer, size);
        const int err = errno;
        fd.reset();
        if (n < 0) {
            errno = err;
            return GpioFileResult::kIoFailed;
        }
        *got = static_cast<size_t>(n);
        return GpioFileResult::kOk;
    }
};

// The line number written to export or unexport; false when the text is no
// whole decimal number.
bool ParseLine(const std::string& data, uint32_t* gpio) {
    // Testing the first character here refuses a sign or a leading blank, such as "-1" or " 5",
    // before the conversion sees it.
    if (data.empty() || data[0] < '0' || data[0] > '9') {
        return false;
    }
    char* end = nullptr;
    // errno has to be cleared, or a value left by an earlier call would be taken for a conversion
    // error below.
    errno = 0;
    const uint32_t value = gw::StrToULong32(data.c_str(), &end, 10);
    // A newline may follow the digits, as echo writes one: "17" and "17\n" both give 17, "17x" is
    // refused.
    if (errno != 0 || (*end != '\0' && *end != '\n')) {
        return false;
    }
    *gpio = value;
    return true;
}

// The kernel's behaviour on the same tree of plain files.
class SimulatedBackend : public SysfsBackend {
  public:
    // Three cases in order: the export and unexport files, the value file of an input line, and
    // the plain write for the rest. The first case acts on the gpio<n> directory alone and never
    // opens the control file, so the tree need not contain one. Exporting 17 creates gpio17 with
    // direction "in" and value "0".
    GpioFileResult Write(const std::string& board_path, const std::string& data, bool read_write,
                         size_t* written) override {
        *written = 0;
        if (board_path == kExportPath || board_path == kUnexportPath) {
            uint32_t gpio = 0;
            if (!ParseLine(data, &gpio)) {
                errno = EINVAL;
                return GpioFileResult::kIoFailed;
            }
            const std::filesystem::path dir = RootPath(kGpioDir + std::to_string(gpio));
            std::error_code ec;
            // The value file decides, the same test as in GPIO_EXPORT_VERIFY. A directory without
            // it counts as not exported and is filled in by an export.
            const bool exported = std::filesystem::exists(dir / "value", ec);
            if (board_path == kExportPath) {
                if (exported) {
                    errno = EBUSY;
                    return GpioFileResult::kIoFailed;
                }
                // An existing directory is no error here. The call also resets ec on success, so
                // the check below does not see an error left by the exists test.
                std::filesystem::create_directories(dir, ec);
                if (ec || !WriteWhole(dir / "direction", "in\n") ||
                    !WriteWhole(dir / "value", "0\n")) {
                    errno = EIO;
                    return GpioFileResult::kIoFailed;
                }
            } else {
                if (!exported) {
                    errno = EINVAL;
                    return GpioFileResult::kIoFailed;
                }
                std::filesystem::remove_all(dir, ec);
            }
            *written = data.size();
            return GpioFileResult::kOk;
        }
        const std::string suffix = "/value";
        // The length test must come first: for a shorter path the unsigned subtraction in the
        // comparison would wrap round.
        if (board_path.size() > suffix.size() &&
            board_path.compare(board_path.size() - suffix.size(), suffix.size(), suffix) == 0) {
            const std::string direction =
                board_path.substr(0, board_path.size() - suffix.size()) + "/direction";
            // Three bytes are read into four zeroed ones, so the text stays terminated.
            char text[4] = {};
            size_t got = 0;
            // Comparing two characters covers "in", "in\n" and also "int", which remains when "in"
            // is written over "out" in a plain file that is not truncated. If the direction cannot
            // be read, the plain write below decides the result.
            if (SysfsBackend::Read(direction, text, 3, &got) == GpioFileResult::kOk && got >= 2 &&
                std::strncmp(text, "in", 2) == 0) {
                // An input line: the kernel opens the file but refuses the write.
                if (!SysfsBackend::Exists(board_path)) {
                    errno = ENOENT;
                    return GpioFileResult::kOpenFailed;
                }
                errno = EPERM;
                return GpioFileResult::kIoFailed;
            }
        }
        return SysfsBackend::Write(board_path, data, read_write, written);
    }

  private:
    static bool WriteWhole(const std::filesystem::path& path, const char* text) {
        gw::UniqueFile f(std::fopen(path.c_str(), "w"));
        if (!f) {
            return false;
        }
        // stdio buffers the text, so a write error may appear only on closing; both results have
        // to be good.
        const bool ok = std::fputs(text, f.get()) >= 0;
        return f.Close() == 0 && ok;
    }
};

// Not owned: a selected backend must live as long as it stays selected. Null leaves the choice to
// ActiveGpioBackend.
GpioBackend* g_selected = nullptr;

// Line and function come from the caller, because __LINE__ and __func__ used in here would name
// this helper. The failure paths call it for both verbosities, so in quiet mode an END appears
// without a START.
void QuietEnd(int line, const char* function) {
    TraceLine(kModule, line, function, "END");
}

}  // namespace

GpioBackend& SysfsGpioBackend() {
    // Constructed at the first call and kept until the process ends, so the returned reference can
    // be held.
    static SysfsBackend backend;
    return backend;
}

GpioBackend& SimulatedGpioBackend() {
    static SimulatedBackend backend;
    return backend;
}

GpioBackend& ActiveGpioBackend() {
    // An explicit selection wins over the environment. Nothing is remembered from the environment:
    // it is looked up again at each operation, so two operations in a row may use different
    // backends if it changes between them.
    if (g_selected != nullptr) {
        return *g_selected;
    }
    const char* choice = std::getenv("GW_GPIO_BACKEND");
    if (choice != nullptr && std::strcmp(choice, "simulated") == 0 && !GatewayRoot().empty()) {
        return SimulatedGpioBackend();
    }
    return SysfsGpioBackend();
}

void SelectGpioBackend(GpioBackend* backend) {
    g_selected = backend;
}

std::string GpioValuePath(uint32_t gpio) {
    return kGpioDir + std::to_string(gpio) + "/value";
}

std::string GpioDirectionPath(uint32_t gpio) {
    return kGpioDir + std::to_string(gpio) + "/direction";
}

int GPIO_EXPORT_VERIFY(uint32_t gpio, GpioVerbosity verbosity) {
    const bool full = verbosity == GpioVerbosity::kFull;
    if (full) {
        TRACE_START(kModule);
        std::printf("Entering GPIO_EXPORT_VERIFY\n");
    }
    // Only the presence of the file is tested; it is not opened, so success does not promise that
    // the line can be read or written.
    if (ActiveGpioBackend().Exists(GpioValuePath(gpio))) {
        if (full) {
            std::printf("Exiting GPIO_EXPORT_VERIFY with success\n");
            TRACE_END(kModule);
        }
        return 0;
    }
    // Printed in quiet mode too, unlike the success line above.
    std::printf("Exiting GPIO_EXPORT_VERIFY with Failure\n");
    QuietEnd(__LINE__, __func__);
    return -1;
}

int GPIO_EXPORT(uint32_t gpio, GpioVerbosity verbosity) {
    const bool full = verbosity == GpioVerbosity::kFull;
    if (full) {
        TRACE_START(kModule);
        std::printf("Entering GPIO_EXPORT\n");
    }
    size_t written = 0;
    // Opened write-only, since the kernel's export file offers no reading.
    const GpioFileResult result =
        ActiveGpioBackend().Write(kExportPath, std::to_string(gpio), false, &written);
    if (result == GpioFileResult::kOpenFailed) {
        std::printf("Error: fail to open gpio export file for gpio%u\n", gpio);
        std::printf("Exiting GPIO_EXPORT with Failure\n");
        QuietEnd(__LINE__, __func__);
        return -1;
    }
    // Exporting a line twice ends here: the export file opens, but the write is refused with
    // EBUSY.
    if (result != GpioFileResult::kOk) {
        std::printf("Error: fail to write to export file for gpio%u\n", gpio);
        std::printf("Exiting GPIO_EXPORT with Failure\n");
        QuietEnd(__LINE__, __func__);
        return -1;
    }
    if (full) {
        std::printf("gpio%u is exported\n", gpio);
        std::printf("Exiting GPIO_EXPORT with success\n");
        TRACE_END(kModule);
    }
    return 0;
}

int GPIO_UNEXPORT(uint32_t gpio) {
    TRACE_START(kModule);
    std::printf("Entering GPIO_UNEXPORT\n");
    size_t written = 0;
    const GpioFileResult result =
        ActiveGpioBackend().Write(kUnexportPath, std::to_string(gpio), false, &written);
    // Both kinds of failure share this branch and differ only in the first message. Each of the
    // two format strings must keep exactly one %u for the single argument.
    if (result != GpioFileResult::kOk) {
        std::printf(result == GpioFileResult::kOpenFailed
                        ? "Error: fail to open Unexport File for gpio%u\n"
                        : "Error: while writing to GPIO Unexport file for gpio%u\n",
                    gpio);
        std::printf("Exiting GPIO_UNEXPORT with failure\n");
        TRACE_END(kModule);
        return -1;
    }
    std::printf("gpio%u is unexported successfully\n", gpio);
    std::printf("Exiting GPIO_UNEXPORT with success\n");
    TRACE_END(kModule);
    return 0;
}

int GPIO_DIRECTION(uint32_t gpio, const char* direction) {
    TRACE_START(kModule);
    std::printf("Entering  GPIO_DIRECTION\n");
    const std::string path = GpioDirectionPath(gpio);
    // A std::string must not be built from a null pointer, so null is turned into empty text.
    const std::string text = direction != nullptr ? direction : "";
    size_t written = 0;
    const GpioFileResult result = ActiveGpioBackend().Write(path, text, false, &written);
    if (result == GpioFileResult::kOpenFailed) {
        std::printf("Error: fail to open file %s\n", path.c_str());
        std::printf("Exiting  GPIO_DIRECTION with Failure\n");
        TRACE_END(kModule);
        return -1;
    }
    // Part of a word is no direction, so a short write fails as well: "out" has to report 3 bytes.
    if (result != GpioFileResult::kOk || written != text.size()) {
        std::printf("Error while writing to file %s\n", path.c_str());
        std::printf("Exiting  GPIO_DIRECTION with Failure\n");
        TRACE_END(kModule);
        return -1;
    }
    std::printf("gpio%u's direction set successfully\n", gpio);
    std::printf("Exiting  GPIO_DIRECTION with Success\n");
    TRACE_END(kModule);
    return 0;
}

int GPIO_READ(uint32_t gpio, uint8_t* value, GpioVerbosity verbosity) {
    const bool full = verbosity == GpioVerbosity::kFull;
    if (full) {
        TRACE_START(kModule);
        std::printf("Entering GPIO_EXPORT \n");
    }
    // One byte is enough, as the level comes first in the file. The caller receives the character,
    // '0' being 0x30, and not the number 0.
    char byte = 0;
    size_t got = 0;
    const GpioFileResult result = ActiveGpioBackend().Read(GpioValuePath(gpio), &byte, 1, &got);
    if (result == GpioFileResult::kOpenFailed) {
        std::printf("Error in opening File GPIO%u value", gpio);
        std::printf("Exiting GPIO_READ with Failure\n");
        QuietEnd(__LINE__, __func__);
        return -1;
    }
    // An empty value file gives no level at all: a failed read, never a
    // success that leaves the caller's byte as it was.
    if (result != GpioFileResult::kOk || got == 0) {
        std::printf("Error in reading File GPIO%u value", gpio);
        std::printf("Exiting GPIO_READ with Failure\n");
        QuietEnd(__LINE__, __func__);
        return -1;
    }
    // A null pointer is accepted: the line is still read and reported, only the store is left out.
    if (value != nullptr) {
        *value = static_cast<uint8_t>(byte);
    }
    if (full) {
        std::printf("S: successfully read value from gpio %u and Value = %c\n", gpio, byte);
        std::printf("Exiting GPIO_READ with success\n");
        TRACE_END(kModule);
    }
    return 0;
}

int GPIO_WRITE(uint32_t gpio, uint8_t value) {
    TRACE_START(kModule);
    std::printf("Entering  GPIO_WRITE\n");
    const std::string direction_path = GpioDirectionPath(gpio);
    // The fourth byte stays zero and ends the text for the %s below, whatever the three bytes read
    // are.
    char direction[4] = {};
    size_t got = 0;
    const GpioFileResult read = ActiveGpioBackend().Read(direction_path, direction, 3, &got);
    if (read == GpioFileResult::kOpenFailed) {
        std::printf("Error: fail to open file %s\n", direction_path.c_str());
        TRACE_END(kModule);
        return -1;
    }
    if (read != GpioFileResult::kOk) {
        std::printf("fail to read gpio%u direction\n", gpio);
        TRACE_END(kModule);
        return -1;
    }
    std::printf("gpio%u direction is %s", gpio, direction);
    std::printf("\n");
    // Length and content are both needed: "in\n" is three bytes long too, and a shorter text
    // leaves zeros in the buffer. This refusal comes before the value file is opened.
    if (got != 3 || std::memcmp(direction, "out", 3) != 0) {
        std::printf("Exiting  GPIO_WRITE with Failure\n");
        TRACE_END(kModule);
        return -1;
    }
    std::printf("writing gpio%u's value\n", gpio);
    const std::string value_path = GpioValuePath(gpio);
    size_t written = 0;
    // The string holds exactly one character, so the caller passes '1' (0x31) and not the number
    // 1. The true argument opens the file read-write, so it must permit reading as well.
    const GpioFileResult result = ActiveGpioBackend().Write(
        value_path, std::string(1, static_cast<char>(value)), true, &written);
    if (result == GpioFileResult::kOpenFailed) {
        std::printf("Error: fail to open file %s\n", value_path.c_str());
        TRACE_END(kModule);
        return -1;
    }
    // With a single byte requested, a count of 0 is the only possible short write.
    if (result != GpioFileResult::kOk || written == 0) {
        std::printf("Error while writing to file %s\n", value_path.c_str());
        TRACE_END(kModule);
        return -1;
    }
    std::printf("value written to file %s successfully\n", value_path.c_str());
    std::printf("Exiting  GPIO_WRITE with Success\n");
    TRACE_END(kModule);
    return 0;
}

int READ_ALL_GPIO_DIGITAL_IN(uint8_t* values, const uint32_t* pins, uint8_t count) {
    TRACE_START(kReadAllModule);
    std::printf(" Entering READ_ALL_GPIO_DIGITAL_IN\n");
    // pins may be null when count is 0, since it is then never read; values may not be null even
    // then.
    if (values == nullptr || (pins == nullptr && count > 0)) {
        std::printf(
            "\n The Parameter 'KestwinValue' is invalid:\n KestwinValue should hold the address "
            "of char array variable\n");
        std::printf("\n Returning FAILURE from API: 'READ_ALL_DIGITAL_IN'\n");
        TRACE_END(kReadAllModule);
        return -1;
    }
    for (unsigned k = 0; k < count; ++k) {
        // Called with the default verbosity, so each line also prints its own full set of
        // messages. With three pins and a failure at the second, values[0] is new, the third pin
        // is not tried and the result is -1.
        if (GPIO_READ(pins[k], &values[k]) != 0) {
            // The byte was not read: it holds whatever the caller left there
            // (a NUL of a cleared table), which is no state to print.
            std::printf(
                "\nError in reading GPIO[%u]: Returning FAILURE from API: "
                "'READ_ALL_DIGITAL_IN'\n",
                pins[k]);
            std::printf("\n Exiting READ_ALL_GPIO_DIGITAL_IN with failure\n");
            TRACE_END(kReadAllModule);
            return -1;
        }
        std::printf(
            "\nSuccess reading GPIO[%u]=%c: Returning SUCCESS from API: 'READ_ALL_DIGITAL_IN'\n",
            pins[k], values[k]);
    }
    std::printf("\nReturning SUCCESS from API: 'READ_ALL_DIGITAL_IN'\n");
    TRACE_END(kReadAllModule);
    return 0;
}

void HELP_READ_ALL_GPIO_DIGITAL_IN() {
    TRACE_START(kReadAllModule);
    std::printf(
        "Usage: Fessick \nDigital Input Array [1-2]\nPin Numbers Array [1-2]\nNo Of Inputs to be "
        "read\n");
    TRACE_END(kReadAllModule);
}

// Sets the given level rather than inverting the present one. The number is written as decimal
// text, so 1 stands for high here where GPIO_WRITE expects '1'. The write does not pass through
// the active backend, so a backend chosen with SelectGpioBackend does not see it and the direction
// is not checked.
int Toggle_GPIO(int gpio, int value) {
    TRACE_START("GenericFunctions");
    // The board keeps the pin exported and set as an output; a failed write is
    // not noticed here, as the callers expect.
    (void)EchoToFile("/sys/class/gpio/gpio" + std::to_string(gpio) + "/value",
                     std::to_string(value));
    TRACE_END("GenericFunctions");
    return 0;
}

}  // namespace gw::io
