/*
 * Turns an input number into a GPIO pin through the DI keys of the configuration and prints the
 * level read from that pin. RunFessick drives it: CheckCommandLine yields the number, Check bounds
 * it by NumberOfDIs, the DI keys give the pin, and the pin is exported if need be before
 * READ_INDIVIDUAL_GPIO_DIGITAL_IN reads it. A failed step returns its exit status at once, so no
 * pin is touched until the checks ahead of it have passed. Nothing is kept between calls: each
 * ConfigReader lives in the function that loads it.
 */
#include "utilities/fessick/fessick_tool.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "common/config_reader.h"
#include "common/tool_args.h"
#include "common/trace.h"
#include "io/gpio.h"

namespace gw::fessick {

namespace {

constexpr const char* kModule = "KestwinIndividualUtility";

// The configuration key that holds the pin of input n: 3 gives "DI3".
std::string Key(int n) {
    return "DI" + std::to_string(n);
}

// Help and refusal print the same text, so the last parameter stays unnamed; `out` decides where
// the text goes.
void PrintUsage(FILE* out, const char* program, bool /*help*/) {
    std::fprintf(out, "Usage: %s <DI_number>\n", program);
    std::fprintf(out,
                 "       %s -h | --help\n"
                 "Reads digital input <DI_number> (1 to NumberOfDIs) through the GPIO pin that\n"
                 "%s\nmaps it to (below GATEWAY_ROOT when it is set), exporting the pin first if\n"
                 "needed.\n",
                 program, kConfigFile);
}

// The command-line checks that need no file: the input number, or the exit
// status after the usage (0 for -h / --help) or the refusal and the usage.
std::optional<int> CheckCommandLine(const gw::ToolUsage& usage, int argc, char** argv, int32_t* n) {
    const gw::ToolCommandLine line = gw::SplitToolCommandLine(argc, argv);
    // An empty result means that no option ended the run, so the operands still have to be
    // checked.
    if (const std::optional<int> status = gw::AnswerToolOptions(line, usage)) {
        return status;
    }
    // No operand and more than one are refused alike, with an empty message.
    if (line.operands.size() != 1) {
        return gw::RefuseCommandLine(usage, "");
    }
    const char* number = line.operands[0];
    if (!gw::WholeNumber(number, n)) {
        return gw::RefuseCommandLine(usage,
                                     std::string("DI number '") + number + "' is not a number");
    }
    return std::nullopt;
}

// The configuration checks of input `n`: 0 with *number_of_dis, or 1 after
// the error line.
int Check(const gw::ConfigReader& config, const char* program, int32_t n, int32_t* number_of_dis) {
    if (!config.Int("NumberOfDIs", number_of_dis)) {
        std::fprintf(stderr, "NumberOfDIs not found in configuration\n");
        return 1;
    }
    // 0 passes here, but then the range check below refuses every n.
    if (*number_of_dis < 0 || *number_of_dis > kMaxInputs) {
        std::fprintf(stderr,
                     "NumberOfDIs should be a non-negative integer and should not exceed the value "
                     "in configuration\n");
        return 1;
    }
    // With NumberOfDIs 8, inputs 1 to 8 pass while 0 and 9 are refused. The upper bound comes from
    // the file, so CheckCommandLine cannot make this check.
    if (n < 1 || n > *number_of_dis) {
        std::fprintf(stderr, "Invalid DI number: %d. Please enter a number between 1 and %d.\n", n,
                     *number_of_dis);
        PrintUsage(stderr, program, false);
        return 1;
    }
    return 0;
}

// Returns 0 with the level in *value, or -1 after the failure lines. The caller must set *value to
// 0 first, because the failure line tests it even when nothing was stored.
int READ_INDIVIDUAL_GPIO_DIGITAL_IN(uint8_t* value, uint32_t pin) {
    if (pin == 0) {
        std::printf("\n The Parameter 'InputPinNumber' is invalid");
        std::printf("\n Returning FAILURE from API: 'READ_ALL_DIGITAL_IN'\n");
        TRACE_END(kModule);
        return -1;
    }
    if (gw::io::GPIO_READ(pin, value, gw::io::GpioVerbosity::kQuiet) != 0) {
        // Nothing read leaves the value 0: printed as nothing, not as a NUL byte.
        std::printf(
            "\nError in reading GPIO[%u]=%.*s: Returning FAILURE from API: "
            "'READ_INDIVIDUAL_GPIO_DIGITAL_IN'\n",
            pin, *value != 0 ? 1 : 0, reinterpret_cast<const char*>(value));
        std::printf("\n Exiting READ_INDIVIDUAL_GPIO_DIGITAL_IN with failure\n");
        TRACE_END(kModule);
        return -1;
    }
    std::printf(
        "\nSuccess reading GPIO[%u]=%c: Returning SUCCESS from API: 'READ_ALL_DIGITAL_IN'\n", pin,
        *value);
    return 0;
}

// Loads and checks the configuration afresh and reports whether input n has a key. The pin it
// finds stays local and no GPIO call is made here.
int utility_main(const char* program, int32_t n) {
    gw::ConfigReader config;
    if (!config.Load(kConfigFile)) {
        std::fprintf(stderr, "Error reading configuration file: %s\n", kConfigFile);
        return 1;
    }
    int32_t number_of_dis = 0;
    if (Check(config, program, n, &number_of_dis) != 0) {
        return 1;
    }
    int32_t pin = 0;
    if (config.Int(Key(n), &pin)) {
        std::printf("Returning SUCCESS from API: 'READ_ALL_DIGITAL_IN'\n");
    } else {
        std::printf("%s not found in configuration\n", Key(n).c_str());
    }
    std::printf("Inside utility_main\n");
    return 0;
}

}  // namespace

int RunFessick(int argc, char** argv) {
    const gw::ToolUsage usage{gw::ToolProgram(argc, argv, "Fessick"), PrintUsage};
    // The command line before the file, the configuration before the pin.
    int32_t n = 0;
    if (const std::optional<int> status = CheckCommandLine(usage, argc, argv, &n)) {
        return *status;
    }
    gw::ConfigReader config;
    if (!config.Load(kConfigFile)) {
        std::fprintf(stderr, "Error reading configuration file: %s\n", kConfigFile);
        return 1;
    }
    int32_t number_of_dis = 0;
    if (Check(config, usage.program, n, &number_of_dis) != 0) {
        return 1;
    }
    int32_t chosen_pin = 0;
    bool chosen_found = false;
    // Every key up to NumberOfDIs is looked up, not just the chosen one. With n = 2 and
    // NumberOfDIs = 4, a missing DI3 is reported on stderr, yet the run goes on with the pin of
    // DI2.
    for (int i = 1; i <= number_of_dis; ++i) {
        int32_t pin = 0;
        if (config.Int(Key(i), &pin)) {
            if (i == n) {
                chosen_pin = pin;
                chosen_found = true;
            }
        } else {
            std::fprintf(stderr, "%s not found in configuration\n", Key(i).c_str());
        }
    }
    // Without its own key the input has no pin: never touch a line by guess.
    if (!chosen_found) {
        return 1;
    }
    const std::string name = Key(n);
    const uint32_t pin = static_cast<uint32_t>(chosen_pin);
    // 0 means the pin is exported already, so GPIO_EXPORT is tried just for a pin that fails this
    // test.
    if (gw::io::GPIO_EXPORT_VERIFY(pin, gw::io::GpioVerbosity::kQuiet) == 0) {
        std::printf("GPIO pin number-%d Pin Already Exported\n", chosen_pin);
    } else if (gw::io::GPIO_EXPORT(pin, gw::io::GpioVerbosity::kQuiet) != 0) {
        std::fprintf(stderr, "Error in exporting GPIO pin number:%d\n", chosen_pin);
        return 255;
    }
    // Called for its printed lines: the status is not looked at, and the pin read below is the one
    // chosen above.
    utility_main(usage.program, n);
    uint8_t value = 0;
    if (READ_INDIVIDUAL_GPIO_DIGITAL_IN(&value, pin) != 0) {
        return 255;  // the failure lines are out; no level was read
    }
    // The level is held as a character, not as a number, hence %c.
    std::printf("%s - GPIO Pin Number-%d = %c\n", name.c_str(), chosen_pin, value);
    return 0;
}

}  // namespace gw::fessick
