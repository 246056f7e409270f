// A scratch board root for the fuzz targets whose parsers read the shipped
// configuration or write the board's files: the shipped config/ tree is
// copied into a fresh folder on a memory file system and GATEWAY_ROOT names
// it, so every board path the product opens lands there. The folder goes when
// the target exits normally (a crashed run leaves it; scripts/fuzz clears
// them).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace gwfuzz {

inline std::string& ScratchRootPath() {
    static std::string path;
    return path;
}

inline void RemoveScratchRoot() {
    const std::string& root = ScratchRootPath();
    if (!root.empty()) {
        const std::string command = "rm -rf '" + root + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "fuzz: could not remove %s\n", root.c_str());
        }
    }
}

// Makes the root (once per process) and returns it, below $GW_FUZZ_SCRATCH
// when set (scripts/fuzz sets it to a folder it removes at the end), else
// below /dev/shm when present: the board files are opened on every input, and
// a disk-backed /tmp would make that the whole cost of a run.
inline const std::string& MakeScratchRoot(const char* target) {
    std::string& root = ScratchRootPath();
    if (!root.empty()) {
        return root;
    }
    struct stat st;
    const char* scratch = std::getenv("GW_FUZZ_SCRATCH");
    const std::string base = scratch != nullptr && *scratch != '\0'              ? scratch
                             : stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm"
                                                                                 : "/tmp";
    std::string pattern = base + "/gw-fuzz-" + target + ".XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        std::perror("fuzz: mkdtemp");
        std::abort();
    }
    root = pattern;
    const std::string copy = "cp -a '" GW_SOURCE_DIR "/config/.' '" + root + "/'";
    if (std::system(copy.c_str()) != 0) {
        std::fprintf(stderr, "fuzz: could not copy the shipped configuration\n");
        std::abort();
    }
    setenv("GATEWAY_ROOT", root.c_str(), 1);
    std::atexit(RemoveScratchRoot);
    return root;
}

// Replaces the value of `key` in the "key = value;" file at board path
// `board_path` below the root (the line must exist).
inline void SetValue(const std::string& board_path, const std::string& key,
                     const std::string& value) {
    const std::string path = ScratchRootPath() + board_path;
    std::ifstream in(path);
    std::stringstream out;
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        const size_t after = start == std::string::npos
                                 ? std::string::npos
                                 : line.find_first_not_of(" \t", start + key.size());
        if (after != std::string::npos && line.compare(start, key.size(), key) == 0 &&
            line[after] == '=') {
            line = key + " = " + value + ";";
            found = true;
        }
        out << line << "\n";
    }
    in.close();
    if (!found) {
        std::fprintf(stderr, "fuzz: %s has no key %s\n", path.c_str(), key.c_str());
        std::abort();
    }
    std::ofstream(path, std::ios::trunc) << out.str();
}

}  // namespace gwfuzz
