#include "utilities/gombrel/gombrel_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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

}  // namespace

int RunGombrel(int argc, char** argv) {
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
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s <outputPinNumber> <value>\n", argv[0]);
        return 1;
    }
    const int32_t n = gw::StrToLong32(argv[1], nullptr, 10);
    const int32_t value = gw::StrToLong32(argv[2], nullptr, 10);
    if (value != 0 && value != 1) {
        std::printf("Invalid Value:Value should be 0 or 1.\n");
        return 255;
    }
    if (n < 1 || n > number_of_dos) {
        std::fprintf(stderr,
                     "Invalid outputPinNumber: %d. Please enter a number between 1 and %d.\n", n,
                     number_of_dos);
        return 1;
    }
    const std::string key = "DO" + std::to_string(n);
    int32_t pin = 0;
    if (!config.Int(key, &pin)) {
        std::fprintf(stderr, "%s not found in configuration\n", key.c_str());
        return 0;
    }
    std::printf("DO[%d] = %d\n", n, pin);
    if (GPIO_WRITE(static_cast<uint32_t>(pin), value) != 0) {
        std::fprintf(stderr, "Failed to write DO[%d] = %d\n", n, value);
    } else {
        std::printf("outputPinNumber Value = %d\n", value);
    }
    return 0;
}

}  // namespace gw::gombrel
