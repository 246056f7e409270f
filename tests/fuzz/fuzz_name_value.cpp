// The "name = value" list reader (ParseContentFromConfig, the collector's and
// the command processor's column files) over arbitrary file contents. The
// input is the whole file; it is handed over as an in-memory file so that the
// reader's own fopen/fgets loop runs unchanged. Few slots are offered, so that
// the pair limit is crossed as well as the slot and line-piece limits.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/name_value_parser.h"

namespace {

constexpr int kCapacity = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("fuzz_name_value", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    static char names[kCapacity][kNameValueSlotSize];
    static char values[kCapacity][kNameValueSlotSize];
    std::memset(names, 'x', sizeof names);
    std::memset(values, 'x', sizeof values);
    const int count = ParseContentFromConfig(names, values, path.c_str(), kCapacity);
    if (count < 0 || count > kCapacity) {
        std::abort();
    }
    // Every stored slot is one zero-terminated text inside its slot.
    for (int i = 0; i < count; ++i) {
        if (std::memchr(names[i], '\0', kNameValueSlotSize) == nullptr ||
            std::memchr(values[i], '\0', kNameValueSlotSize) == nullptr) {
            std::abort();
        }
    }
    return 0;
}
