/*
 * Turns a port and range operand into one converter reading, running parse, settings, GPIO,
 * converter setup and read in that order and stopping at the first of these that reports failure.
 * Settings filled from the configuration file are held by reference in Adc, which carries the I2C
 * bus from setup to reading. Setup leaves that bus open on success, and the reading closes it
 * however it ends, so each reading needs its own setup before it. GPIO preparation reports trouble
 * only by printing, so the run goes on to the converter regardless.
 */
#include "utilities/nubble/nubble_tool.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/config_reader.h"
#include "common/file_utils.h"
#include "common/root_path.h"
#include "common/time_utils.h"
#include "common/tool_args.h"
#include "common/unique_handle.h"
#include "io/ads1x15.h"
#include "io/i2c_bus.h"

namespace gw::nubble {

namespace {

constexpr const char* kModule = "I2C_ADC_API";
// Used for the export write and the messages only. The sysfs paths in PrepareGpio spell out gpio39
// themselves, so a different pin means changing those strings too.
constexpr int kGpio = 39;
constexpr size_t kMaxFileName = 49;

// Shared by the full usage and by the refusals in ParseOperands. The codes run from the widest
// input range to the narrowest, so a higher code means a smaller measurable voltage.
constexpr const char* kRangeHelp =
    "InputRange -> [1 to 6]\nwhere    1 to set \u00b16.144V\n         2 to set "
    "\u00b14.096V(default)\n         3 to set \u00b12.048V\n         4 to set "
    "\u00b11.024V\n         5 to set \u00b10.512V\n         6 to set \u00b10.256V";

// Numeric fields start at 0. A NoOfSamples left at 0 passes setup and is refused later, at the
// start of READ_ADC_RAW_VALUE.
struct Settings {
    std::string filename;
    int32_t SamplingRate = 0;
    int32_t ConversionMode = 0;
    int32_t NoOfSamples = 0;
    int32_t address = 0;
    float CurDevResistance = 0;
    float VolMultiplier = 0;
};

// Returns false only when the file itself cannot be loaded. A key that cannot be read just skips
// its printed line and does not fail the call, so true does not mean that every field was set.
bool ReadSettings(Settings* s) {
    gw::ConfigReader reader;
    if (!reader.Load(kConfigFile)) {
        return false;
    }
    if (reader.String("filename", &s->filename, kMaxFileName)) {
        std::printf("filename_C = %s\n", s->filename.c_str());
    }
    if (reader.Int("SamplingRate", &s->SamplingRate)) {
        std::printf("SamplingRate_C = %d\n", s->SamplingRate);
    }
    std::printf("Before reading ConversionMode_C\n");
    if (reader.Int("ConversionMode", &s->ConversionMode)) {
        std::printf("ConversionMode_C = %d\n", s->ConversionMode);
    }
    if (reader.Int("NoOfSamples", &s->NoOfSamples)) {
        std::printf("NoOfSamples_C = %d\n", s->NoOfSamples);
    }
    if (reader.Int("address", &s->address)) {
        std::printf("address_C = 0x%x\n", s->address);
    }
    // Scratch double for both real-valued keys. Each field is assigned inside its own branch, so a
    // failed second read cannot copy the first key's value into VolMultiplier.
    double real = 0;
    if (reader.Real("CurDevResistance", &real, true)) {
        s->CurDevResistance = static_cast<float>(real);
        std::printf("CurDevResistance_C = %f\n", real);
    }
    if (reader.Real("VolMultiplier", &real, true)) {
        s->VolMultiplier = static_cast<float>(real);
        std::printf("VolMultiplier_C = %f\n", real);
    }
    return true;
}

// GPIO 39 exported, an output and high; left alone when already exported.
void PrepareGpio() {
    const std::string direction = "/sys/class/gpio/gpio39/direction";
    // The temporary handle closes the file again as soon as the condition has been evaluated.
    // Being able to open the direction file is the whole test for an exported pin.
    if (gw::UniqueFile(std::fopen(RootPath(direction).c_str(), "r"))) {
        std::printf("GPIO %d is already exported.\n", kGpio);
        return;
    }
    gw::UniqueFile exp(std::fopen(RootPath("/sys/class/gpio/export").c_str(), "w"));
    if (!exp) {
        std::perror("Error opening export file");
        std::printf("Failed to export GPIO %d.\n", kGpio);
        return;
    }
    // The text is buffered by stdio, so a refusal by the kernel may show up only when closing
    // flushes it. Both results are therefore needed before the export counts as done.
    const bool written = std::fprintf(exp.get(), "%d", kGpio) > 0;
    const bool closed = exp.Close() == 0;
    if (!written || !closed) {
        std::perror("Error exporting GPIO");
        std::printf("Failed to export GPIO %d.\n", kGpio);
        return;
    }
    std::printf("GPIO %d has been successfully exported.\n", kGpio);
    // The kernel needs a moment to create the line's files; as with the
    // shell's echo, the writes' results are not examined.
    SleepInMilliSecond(1000);
    // Direction has to come before value, because sysfs does not accept a value written to an
    // input line. Switching to "out" normally starts the line low, and the later write of 1 raises
    // it.
    EchoToFile(direction, "out");
    SleepInMilliSecond(1000);
    EchoToFile("/sys/class/gpio/gpio39/value", "1");
    SleepInMilliSecond(1000);
}

class Adc {
  public:
    // Keeps a reference to the settings, so they must outlive this object. The bus is created here
    // but not opened until SET_ADC_PARAMS.
    explicit Adc(const Settings& s) : s_(s), bus_(gw::io::NewI2cBus()) {}

    // Opens the device, selects the slave address, checks the parameters, then writes the
    // configuration word. The address must be selected before the write so that it reaches the
    // right chip. Every failure goes through Fail, which closes the bus and returns -1.
    int SET_ADC_PARAMS(int rate, int range, int mode, int input) {
        std::printf("Enter SET_ADC_PARAMS function\n");
        std::printf("SET_ADC_PARAMS for Input %d - Channel %d \n", input, input);
        if (input != 1 && input != 2) {
            std::printf("Invalid Input number \n");
            return Fail();
        }
        std::printf("SET_ADC_PARAMS for Input %d - Address %X \n", input, s_.address);
        std::printf(input == 1 ? "SET_ADC_PARAMS for Input %d  file : %s\n"
                               : "SET_ADC_PARAMS for Input %d - file : %s\n",
                    input, s_.filename.c_str());
        fd_ = bus_->Open(s_.filename);
        if (fd_ < 0) {
            std::printf("Error: Could not open file '%s', So returning from API\n",
                        s_.filename.c_str());
            return Fail();
        }
        std::printf("Setting TI chip(ADS1015/ADS1115) address\n");
        if (bus_->SetSlave(s_.address) != 0) {
            std::printf("Error: Fail to Set Slave Address 0x%02x, So returning from API\n",
                        s_.address);
            return Fail();
        }
        // The check comes after opening, so a rejected rate, range or mode has already opened the
        // device, and Fail closes it again.
        if (gw::io::CheckAdcParams(rate, range, mode, input) != 0) {
            return Fail();
        }
        const uint16_t word = gw::io::AdcConfigWord(rate, range, mode, input);
        std::printf("file in SET_ADC_PARAMS function : %d\n", fd_);
        if (gw::io::WriteAdcConfig(*bus_, word, gw::io::AdcForm::kTool, kModule) != 0) {
            return Fail();
        }
        std::printf("Returning SUCCESS from API: 'SET_ADC_PARAMS'\n");
        std::printf("Exit SET_ADC_PARAMS function\n");
        return 0;  // the device stays open for the reading
    }

    // Needs a successful SET_ADC_PARAMS on the same object first. On failure it returns -1 and
    // leaves *result untouched.
    int READ_ADC_RAW_VALUE(int input, float* result) {
        // The upper bound also protects the fixed samples array below, which has room for exactly
        // kMaxAdcSamples values.
        if (s_.NoOfSamples < 1 || s_.NoOfSamples > gw::io::kMaxAdcSamples) {
            std::fprintf(stderr, "The NoOfSamples is invalid = %d\n", s_.NoOfSamples);
            std::printf("Returning FAILURE from API: 'READ_ADC_RAW_VALUE'\n");
            std::fprintf(stderr,
                         "Usage: Spindrel NoOfSamples\nNoOfSamples -> number of samples to read "
                         "[1 to 20]\n");
            bus_->Close();
            return -1;
        }
        std::printf("NoOfSamples is valid = %d\n", s_.NoOfSamples);
        gw::io::AdcTiming timing;
        float samples[gw::io::kMaxAdcSamples];
        float average = 0;
        // The timing is read first because the sampling call takes it as input. If that fails, the
        // || skips sampling altogether.
        if (gw::io::ReadAdcTiming(*bus_, gw::io::AdcForm::kTool, &timing) != 0 ||
            gw::io::ReadAdcSamples(*bus_, s_.NoOfSamples, timing, gw::io::AdcForm::kTool, kModule,
                                   samples, &average) != 0) {
            bus_->Close();
            std::printf("Returning FAILURE from API: 'READ_ADC_RAW_VALUE'\n");
            return -1;
        }
        *result = 0;
        // Input 1 divides by the resistance and scales by 1000 to get milliamps: an average of 0.5
        // with CurDevResistance 100 gives 0.005, then 5 mA. Input 2 only divides: an average of
        // 1.5 with VolMultiplier 0.5 gives 3 V.
        if (input == 1) {
            *result = average / s_.CurDevResistance * 1000;
            std::printf("Average Current : %f \n", static_cast<double>(*result));
        } else if (input == 2) {
            *result = average / s_.VolMultiplier;
            // Half the result, as the tool has always printed it.
            std::printf("Average Voltage : %f \n", static_cast<double>(*result / 2));
        } else {
            std::printf("Invalid InputNumber\n");
        }
        bus_->Close();
        std::printf("Returning SUCCESS from API: 'READ_ADC_RAW_VALUE'\n");
        return 0;
    }

  private:
    // Also reached before Open has been called or after it has failed, so it relies on Close
    // accepting a bus that is not open.
    int Fail() {
        bus_->Close();
        std::printf("Returning FAILURE from API: 'SET_ADC_PARAMS'\n");
        return -1;
    }

    const Settings& s_;
    std::unique_ptr<gw::io::I2cBus> bus_;
    // Serves only the open check and a printed line; all transfers go through bus_.
    int fd_ = -1;
};

// Takes its numbers as input, range, rate, mode, while SET_ADC_PARAMS wants rate, range, mode,
// input. All are plain ints, so the compiler will not notice a swap.
int AnalogInputSetRange(Adc& adc, int input, int range, int rate, int mode) {
    std::printf(" Enter AnalogInputSetRange function\n");
    const int rc = adc.SET_ADC_PARAMS(rate, range, mode, input);
    std::printf("AnalogInputSetRange result : %d\n", rc);
    std::printf(rc != 0 ? "AnalogInputSetRange failed\n" : "AnalogInputSetRange Success\n");
    std::printf(" Exit AnalogInputSetRange function\n");
    return rc;
}

int AnalogInput_Intialize(Adc& adc, const Settings& s, int input, int range) {
    std::printf("InputNumber in AnalogInput_Intialize function : %d \n", input);
    std::printf("range in AnalogInput_Intialize function : %d \n", range & 0xFF);
    if (input != 1 && input != 2) {
        std::printf("Invalid Input \n");
        return -1;
    }
    std::printf("SET_ADC_PARAMS for Input number %d - Address %X \n", input, s.address);
    std::printf(input == 1 ? "SET_ADC_PARAMS for Inputnumber %d  - file : %s\n"
                           : "SET_ADC_PARAMS for Input number %d  file : %s\n",
                input, s.filename.c_str());
    // Only the low byte of each value is passed on: a configured SamplingRate of 260 arrives as 4,
    // and -1 as 255. A range from ParseOperands is already 1 to 6 and is unchanged by the mask.
    const int rc = AnalogInputSetRange(adc, input, range & 0xFF, s.SamplingRate & 0xFF,
                                       s.ConversionMode & 0xFF);
    std::printf("AnalogInputSetRange result : %d\n", rc);
    std::printf(rc != 0 ? "AnalogInputSetRange failed.\n" : "AnalogInputSetRange Success\n");
    return rc;
}

// The usage; `full` adds what the tool does and the range codes.
void PrintUsage(FILE* out, const char* /*program*/, bool full) {
    std::fprintf(out,
                 "Usage Nubble <Port Number> <Range(10 or 30 for (1 to 6 ports))>\n"
                 "       Nubble -h | --help\n");
    if (full) {
        std::fprintf(out,
                     "Reads analog input <Port Number> (1: current in mA, 2: voltage in V) once, "
                     "with\ninput range <Range>, as %s says\n(below GATEWAY_ROOT when it is "
                     "set).\n%s\n",
                     kConfigFile, kRangeHelp);
    }
}

}  // namespace

// Builds *refusal as it goes, echoing each accepted number before checking its limits. Operands
// "2" and "9" therefore yield the input line, "Range Selected = 9", then the range help. *args is
// filled only at the end, so after a refusal it holds its defaults.
bool ParseOperands(const std::vector<const char*>& operands, Arguments* args,
                   std::string* refusal) {
    *args = Arguments();
    refusal->clear();
    // The lines the tool has always printed about what it was given.
    if (operands.empty()) {
        *refusal = std::string(
                       "Insufficient Parameters\nEnter Valid Analog Input Number(1 to 8)\n"
                       "Enter Valid Range(1 or 6)\n") +
                   kRangeHelp + "\n";
        return false;
    }
    int32_t input = 0;
    if (!gw::WholeNumber(operands[0], &input)) {
        *refusal = std::string("Nubble: input '") + operands[0] + "' is not a number\n";
        return false;
    }
    *refusal = "InpuntNumber Selected = " + std::to_string(input) + "\n";
    // Checked before the operand count, so a lone "3" is refused for its input number and not for
    // the missing range.
    if (input != 1 && input != 2) {
        *refusal += "Enter Valid Analog Input Number(1 or 2)\n";
        return false;
    }
    if (operands.size() < 2) {
        *refusal += "Insufficient Parameters\n";
        return false;
    }
    int32_t range = 0;
    if (!gw::WholeNumber(operands[1], &range)) {
        *refusal += std::string("Nubble: range '") + operands[1] + "' is not a number\n";
        return false;
    }
    *refusal += "Range Selected = " + std::to_string(range) + "\n";
    if (range < 1 || range > 6) {
        *refusal += std::string("Enter Valid Range(1 or 6)\n") + kRangeHelp + "\n";
        return false;
    }
    if (operands.size() > 2) {
        *refusal += "Nubble: too many parameters\n";
        return false;
    }
    // Drops the echoed lines on success; RunNubble prints its own copies after the GPIO step.
    refusal->clear();
    args->input = input;
    args->range = range;
    return true;
}

int RunNubble(int argc, char** argv) {
    // The tool has always named itself "Nubble" whatever it was started as.
    const gw::ToolUsage usage{"Nubble", PrintUsage};
    // The whole command line first: a wrong one never reaches the settings,
    // GPIO 39 or the converter.
    const gw::ToolCommandLine line = gw::SplitToolCommandLine(argc, argv);
    if (const std::optional<int> status = gw::AnswerToolOptions(line, usage)) {
        return *status;
    }
    Arguments args;
    std::string refusal;
    if (!ParseOperands(line.operands, &args, &refusal)) {
        return gw::RefuseCommandLineWithLines(usage, refusal);
    }
    Settings s;
    if (!ReadSettings(&s)) {
        std::printf("Failure in reading ReadCommonFlowMeterConfigs\n");
        return 1;
    }
    PrepareGpio();
    const int input = args.input;
    const int range = args.range;
    std::printf("InpuntNumber Selected = %d\n", input);
    std::printf("Range Selected = %d\n", range);
    // Declared after the settings, so it is destroyed before the object it refers to.
    Adc adc(s);
    if (AnalogInput_Intialize(adc, s, input, range) != 0) {
        std::printf("Init failed\n");
        return 255;
    }
    std::printf("Analog Initialize Success...............\n");
    std::printf("*****************%d********************\n", 0);
    SleepInMilliSecond(100);
    float result = 0;
    if (adc.READ_ADC_RAW_VALUE(input, &result) != 0) {
        std::printf("Analog Input Read Failed\n");
        return 255;
    }
    std::printf("AnalogInputRead Success...........\n");
    std::printf(input == 1 ? "Current = %f mA\n" : "Voltage = %f V\n", static_cast<double>(result));
    return 0;
}

}  // namespace gw::nubble
