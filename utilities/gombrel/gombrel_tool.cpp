#include "utilities/gombrel/gombrel_tool.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/config_reader.h"
#include "common/number_parse.h"
#include "common/trace.h"
#include "io/gpio.h"

namespace gw::gombrel {

namespace {

// "echo <value> > /sys/class/gpio/gpio<pin>/value", written directly: the
// pin's value file gets the value and a line end. 0 when written, -1 with the
// reason on standard error otherwise.
int GPIO_WRITE(uint32_t pin, int32_t value) {
    const std::string path = gw::io::GpioValuePath(pin);
    const std::string text = std::to_string(value) + "\n";
    std::printf("CheckBuf : echo %d > %s\n", value, path.c_str());
    size_t written = 0;
    const gw::io::GpioFileResult result =
        gw::io::ActiveGpioBackend().Write(path, text, false, &written);
    const int err = errno;
    int status = 0;
    if (result != gw::io::GpioFileResult::kOk || written != text.size()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(err));
        status = -1;
    }
    TraceLine("GPIO_Functions", __LINE__, "GPIO_WRITE", "END");
    return status;
}

bool IsOption(const char* text) {
    return text[0] == '-' && text[1] != '\0' && !std::isdigit(static_cast<unsigned char>(text[1]));
}

// `text` wholly a decimal number (no blanks, letters or overflow).
bool WholeNumber(const char* text, int32_t* value) {
    const bool sign = text[0] == '-' || text[0] == '+';
    if (!std::isdigit(static_cast<unsigned char>(text[sign ? 1 : 0]))) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const int32_t v = gw::StrToLong32(text, &end, 10);
    if (*end != '\0' || errno == ERANGE) {
        return false;
    }
    *value = v;
    return true;
}

void PrintUsage(FILE* out, const char* program) {
    std::fprintf(out, "Usage: %s <outputPinNumber> <value>\n", program);
    std::fprintf(out,
                 "       %s -h | --help\n"
                 "Sets digital output <outputPinNumber> (1 to NumberOfDOs) to <value> (0 or 1)\n"
                 "through the GPIO pin that %s\nmaps it to (below GATEWAY_ROOT when it is set); "
                 "the pin must be exported as an output.\n",
                 program, kConfigFile);
}

}  // namespace

int RunGombrel(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "Gombrel";
    // The whole command line first: a wrong one never reaches the file or
    // the pin. A value in letters ("on") is refused, never taken as 0.
    std::vector<const char*> operands;
    bool help = false;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_end && std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (!options_end && IsOption(arg)) {
            if (std::strcmp(arg, "-h") != 0 && std::strcmp(arg, "--help") != 0) {
                std::fprintf(stderr, "%s: unknown option %s\n", program, arg);
                PrintUsage(stderr, program);
                return 1;
            }
            help = true;
        } else {
            operands.push_back(arg);
        }
    }
    if (help) {
        PrintUsage(stdout, program);
        return 0;
    }
    if (operands.size() != 2) {
        PrintUsage(stderr, program);
        return 1;
    }
    int32_t n = 0;
    int32_t value = 0;
    if (!WholeNumber(operands[0], &n)) {
        std::fprintf(stderr, "%s: output number '%s' is not a number\n", program, operands[0]);
        PrintUsage(stderr, program);
        return 1;
    }
    if (!WholeNumber(operands[1], &value) || (value != 0 && value != 1)) {
        std::printf("Invalid Value:Value should be 0 or 1.\n");
        PrintUsage(stderr, program);
        return 255;
    }
    gw::ConfigReader config;
    if (!config.Load(kConfigFile)) {
        std::fprintf(stderr, "Error reading configuration file: %s\n", kConfigFile);
        return 1;
    }
    int32_t number_of_dos = 0;
    if (!config.Int("NumberOfDOs", &number_of_dos)) {
        std::fprintf(stderr, "NumberOfDOs not found in configuration\n");
        return 1;
    }
    if (n < 1 || n > number_of_dos) {
        std::fprintf(stderr,
                     "Invalid outputPinNumber: %d. Please enter a number between 1 and %d.\n", n,
                     number_of_dos);
        PrintUsage(stderr, program);
        return 1;
    }
    const std::string key = "DO" + std::to_string(n);
    int32_t pin = 0;
    if (!config.Int(key, &pin)) {
        // No pin for this output: nothing was written, which is no success.
        std::fprintf(stderr, "%s not found in configuration\n", key.c_str());
        return 1;
    }
    std::printf("DO[%d] = %d\n", n, pin);
    if (GPIO_WRITE(static_cast<uint32_t>(pin), value) != 0) {
        std::fprintf(stderr, "Failed to write DO[%d] = %d\n", n, value);
        return 255;
    }
    std::printf("outputPinNumber Value = %d\n", value);
    return 0;
}

}  // namespace gw::gombrel
