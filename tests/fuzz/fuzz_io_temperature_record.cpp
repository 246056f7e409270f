// Drives the temperature service's answer to a data request with arbitrary
// sensor files: READ_ALL_TEMPERATURE_SENSORS reads each configured sensor's
// file from the 1-wire tree of a scratch root (on a memory file system), and
// the TemperatureRecord is built from what it read, in both value forms.
// Whatever a sensor file holds, the record must keep its ten fields and its
// quoting: the collector cuts it at commas and ends a field at a quote.
//
// Input: the contents of the sensor files, separated by NUL (at most four;
// a sensor without contents has no file).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "temperature_service/temperature_record.h"
#include "tests/fuzz/fuzz_kit.h"
#include "tests/fuzz/fuzz_root.h"

namespace {

using namespace gw::ovesta;

using gwfuzz::Require;

constexpr int kSensors = 4;

std::string g_root;

std::string SensorFile(int i) {
    return g_root + "/velm/1wire/28.00000000000" + std::to_string(i) + "/temperature";
}

void MakeDirs(const std::string& path) {
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) {
        mkdir(path.substr(0, at).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
}

std::unique_ptr<InputPubConfig> Config() {
    auto config = std::make_unique<InputPubConfig>();
    config->ui16_NoOfInput = kSensors;
    for (int i = 0; i < kSensors; ++i) {
        config->InputConfig[static_cast<size_t>(i)].tempaddress =
            "28.00000000000" + std::to_string(i);
    }
    config->FixedPacket.Registerstartmark = "<";
    config->FixedPacket.Registerendmark = ">";
    config->FixedPacket.DeviceIDEnable = 1;
    config->FixedPacket.DeviceID = "GW01";
    return config;
}

size_t CountOf(const std::string& text, char c) {
    size_t n = 0;
    for (const char k : text) {
        n += k == c;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    gwfuzz::QuietStdout();
    // A board root of its own, on a memory file system: every exec writes
    // the sensor files.
    g_root = gwfuzz::MakeScratchRoot("io_temperature_record");
    for (int i = 0; i < kSensors; ++i) {
        const std::string file = SensorFile(i);
        MakeDirs(file.substr(0, file.rfind('/')));
    }
    // The sensors' power pin, as the GPIO layer finds it on the board.
    MakeDirs(g_root + "/sys/class/gpio/gpio40");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<InputPubConfig> config = Config();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t begin = 0;
    for (int i = 0; i < kSensors; ++i) {
        const std::string file = SensorFile(i);
        if (begin > input.size()) {
            unlink(file.c_str());
            continue;
        }
        const size_t end = input.find('\0', begin);
        const std::string contents =
            input.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        begin = end == std::string::npos ? input.size() + 1 : end + 1;
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Require(fd >= 0);
        Require(write(fd, contents.data(), contents.size()) ==
                static_cast<ssize_t>(contents.size()));
        close(fd);
    }

    ReadingTable table;
    Require(READ_ALL_TEMPERATURE_SENSORS(*config, &table) == 0);
    for (int i = 0; i < kSensors; ++i) {
        const std::string& slot = table[static_cast<size_t>(i)];
        Require(slot.size() <= kReadingChars);
        Require(RecordReading(slot) == slot);
    }
    for (const int32_t hold : {0, 1}) {
        InputPubConfig form = *config;
        form.Generic.i32_HoldPrevState = hold;
        const std::string record =
            BuildTemperatureRecord(form, 77, PackValues(form, table, "15/01/2024 10:00:00"));
        Require(CountOf(record, ',') == 9);
        Require(CountOf(record, '"') == 14u);  // both forms quote the values
    }
    return 0;
}
