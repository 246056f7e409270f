/*
 * Drives one GPIO output from two command-line operands, an output number and a level. RunGombrel
 * works as a chain of checks, each with its own message and exit status: options, operand count,
 * both numbers, configuration file, output range and pin lookup. GPIO_WRITE comes last, so a
 * refusal at an earlier step leaves the pin as it was.
 */
#include "utilities/gombrel/gombrel_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "common/config_reader.h"
#include "common/tool_args.h"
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
    // Saved at once, because later library calls may change errno before the message is built.
    const int err = errno;
    int status = 0;
    // A partial write counts as a failure too: for value 1 the text is "1" and a line end, so
    // written must be 2.
    if (result != gw::io::GpioFileResult::kOk || written != text.size()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(err));
        status = -1;
    }
    TraceLine("GPIO_Functions", __LINE__, "GPIO_WRITE", "END");
    return status;
}

// The help flag is ignored, so a refusal and a help request get the same text.
void PrintUsage(FILE* out, const char* program, bool /*help*/) {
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
    const gw::ToolUsage usage{gw::ToolProgram(argc, argv, "Gombrel"), PrintUsage};
    // The whole command line first: a wrong one never reaches the file or
    // the pin. A value in letters ("on") is refused, never taken as 0.
    const gw::ToolCommandLine line = gw::SplitToolCommandLine(argc, argv);
    // An empty optional means that no option settled the run, and the operands are checked next.
    if (const std::optional<int> status = gw::AnswerToolOptions(line, usage)) {
        return *status;
    }
    if (line.operands.size() != 2) {
        return gw::RefuseCommandLine(usage, "");
    }
    int32_t n = 0;
    int32_t value = 0;
    // Only the form is checked here; the upper limit is known once NumberOfDOs has been read.
    if (!gw::WholeNumber(line.operands[0], &n)) {
        return gw::RefuseCommandLine(
            usage, std::string("output number '") + line.operands[0] + "' is not a number");
    }
    if (!gw::WholeNumber(line.operands[1], 0, 1, &value)) {
        return gw::RefuseCommandLineWithLines(usage, "Invalid Value:Value should be 0 or 1.\n",
                                              255);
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
    // With NumberOfDOs = 4, outputs 1 to 4 pass while 0 and 5 are refused. A count of 0 refuses
    // every number.
    if (n < 1 || n > number_of_dos) {
        return gw::RefuseCommandLineWithLines(
            usage, "Invalid outputPinNumber: " + std::to_string(n) +
                       ". Please enter a number between 1 and " + std::to_string(number_of_dos) +
                       ".\n");
    }
    // Output 3 is looked up under the key "DO3". A number within NumberOfDOs can still lack its
    // key, so the lookup is checked separately.
    const std::string key = "DO" + std::to_string(n);
    int32_t pin = 0;
    if (!config.Int(key, &pin)) {
        // No pin for this output: nothing was written, which is no success.
        std::fprintf(stderr, "%s not found in configuration\n", key.c_str());
        return 1;
    }
    // The number after the equals sign is the GPIO pin here, but the level in the failure message
    // below.
    std::printf("DO[%d] = %d\n", n, pin);
    if (GPIO_WRITE(static_cast<uint32_t>(pin), value) != 0) {
        std::fprintf(stderr, "Failed to write DO[%d] = %d\n", n, value);
        return 255;
    }
    std::printf("outputPinNumber Value = %d\n", value);
    return 0;
}

}  // namespace gw::gombrel
