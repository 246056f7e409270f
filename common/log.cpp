#include "common/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "common/root_path.h"
#include "common/run_command.h"
#include "common/time_utils.h"
#include "common/trace.h"
#include "common/unique_handle.h"

namespace {

constexpr size_t kStampBufferSize = 512;
constexpr size_t kFileLoggerLineSize = 2048;

std::mutex g_settings_mutex;  // guards the three settings below
std::string g_log_file;
std::string g_rotate_config;
LogStampFunction g_stamp = nullptr;

// Copies for the signal-safe writer, which may take no lock: set while the
// daemon starts (before its other threads), read by the bus-error catcher.
char g_signal_log_path[4096];
std::atomic<bool> g_signal_bracket_form{false};
std::atomic<long> g_signal_utc_offset{0};

void RememberForSignalPath(const std::string& board_path) {
    const std::string full = RootPath(board_path);
    if (full.size() < sizeof g_signal_log_path) {
        std::memcpy(g_signal_log_path, full.c_str(), full.size() + 1);
    } else {
        g_signal_log_path[0] = '\0';
    }
    time_t now = time(nullptr);
    struct tm t;
    if (localtime_r(&now, &t) != nullptr) {
        g_signal_utc_offset = t.tm_gmtoff;
    }
}

void MakeStamp(char* buffer, size_t size) {
    LogStampFunction stamp;
    {
        std::lock_guard<std::mutex> lock(g_settings_mutex);
        stamp = g_stamp;
    }
    if (stamp != nullptr) {
        stamp(buffer, size);
    } else {
        GetTimeStamp(buffer, size);
    }
}

// Appends `line` with one write through a descriptor of its own, so that lines
// of concurrent writers never mix. Returns the bytes written or -1.
ssize_t AppendWhole(const std::string& path, const std::string& line) {
    const gw::UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd) {
        return -1;
    }
    return write(fd.get(), line.data(), line.size());
}

// The text of a logrotate configuration with its log file patterns (absolute
// paths outside any { } block, and olddir targets) moved below the root.
std::string RerootConfig(const std::string& text, const std::string& root) {
    std::ostringstream out;
    std::istringstream in(text);
    std::string line;
    int depth = 0;
    while (std::getline(in, line)) {
        const size_t lead = line.find_first_not_of(" \t");
        if (lead != std::string::npos && line[lead] == '#') {
            out << line << '\n';  // a comment stays as it is
            continue;
        }
        std::string result;
        size_t i = 0;
        // The first word of a line inside a block is a directive.
        size_t first = line.find_first_not_of(" \t");
        const bool olddir =
            depth > 0 && first != std::string::npos && line.compare(first, 7, "olddir ") == 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (depth > 0) {
                    --depth;
                }
            }
            const bool word_start =
                i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t' || line[i - 1] == '"';
            if (c == '/' && word_start && (depth == 0 || olddir)) {
                result += root;
            }
            result += c;
            ++i;
        }
        out << result << '\n';
    }
    return out.str();
}

// The configuration logrotate is to run on, made once per configuration.
std::string PreparedConfig(const std::string& config_path, const std::string& root) {
    static std::mutex mutex;
    static std::map<std::string, std::string> prepared;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string key = root + "\n" + config_path;
    auto it = prepared.find(key);
    if (it != prepared.end()) {
        return it->second;
    }
    const std::string source = RootPath(config_path);
    std::ifstream in(source);
    if (!in) {
        return source;  // logrotate reports the missing file itself
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string dir = root + "/var/lib/logrotate";
    MakeDirectories(dir);
    const size_t slash = config_path.find_last_of('/');
    const std::string name =
        slash == std::string::npos ? config_path : config_path.substr(slash + 1);
    const std::string target = dir + "/" + name;
    {
        std::ofstream out(target, std::ios::trunc);
        out << RerootConfig(text.str(), root);
    }
    chmod(target.c_str(), 0644);  // logrotate refuses writable-by-others configurations
    prepared[key] = target;
    return target;
}

// When a log line is followed by a logrotate run. Starting logrotate is a
// process start per line; its own size test declines every run until the
// file has reached the configured size, so below that size the run is
// skipped here and the files rotated stay the same.
struct RotationPolicy {
    bool every_line = true;  // no usable size directive: run after every line
    off_t threshold = 0;     // bytes the log file must have reached
    bool started = false;    // the one run at start has been made
};

// "100", "100k", "1M", "2G" (logrotate's units: 1024-based) in bytes.
bool ParseRotateSize(std::string word, off_t* bytes) {
    if (!word.empty() && (word[0] == '+' || word[0] == '='))
        word.erase(0, 1);
    if (word.empty() || word[0] < '0' || word[0] > '9')
        return false;
    size_t i = 0;
    long long value = 0;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
        value = value * 10 + (word[i] - '0');
        if (value > (1LL << 40))
            return false;
        ++i;
    }
    long long unit = 1;
    if (i < word.size()) {
        switch (word[i]) {
            case 'k':
            case 'K':
                unit = 1024;
                break;
            case 'M':
                unit = 1024LL * 1024;
                break;
            case 'G':
                unit = 1024LL * 1024 * 1024;
                break;
            default:
                return false;
        }
        ++i;
    }
    if (i != word.size())
        return false;
    *bytes = static_cast<off_t>(value * unit);
    return true;
}

// The policy a logrotate configuration asks for: rotate at a size when every
// block of it (or the file's global section) names one, the smallest of them;
// otherwise after every line.
RotationPolicy PolicyOf(const std::string& text) {
    RotationPolicy policy;
    std::istringstream in(text);
    std::string line;
    int depth = 0;
    off_t global_size = -1;
    off_t block_size = -1;
    off_t smallest = -1;
    bool block_without_size = false;
    bool any_block = false;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        if (first == "size") {
            std::string value;
            off_t bytes = 0;
            if (!(words >> value) || !ParseRotateSize(value, &bytes))
                return policy;  // a size this reader can't take: every line, as before
            (depth > 0 ? block_size : global_size) = bytes;
            continue;
        }
        for (char c : line) {
            if (c == '{') {
                ++depth;
                block_size = -1;
            } else if (c == '}' && depth > 0) {
                --depth;
                any_block = true;
                const off_t size = block_size >= 0 ? block_size : global_size;
                if (size < 0)
                    block_without_size = true;
                else if (smallest < 0 || size < smallest)
                    smallest = size;
            }
        }
    }
    if (!any_block || block_without_size || smallest < 0)
        return policy;
    policy.every_line = false;
    policy.threshold = smallest;
    return policy;
}

// True when logrotate is to run now for `config_path` after a line that left
// the log file at `size` bytes (-1: unknown). The configuration is read once.
bool RotationDue(const std::string& config_path, off_t size) {
    static std::mutex mutex;
    static std::map<std::string, RotationPolicy> policies;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string key = RootPath(config_path);
    auto it = policies.find(key);
    if (it == policies.end()) {
        std::ifstream in(key);
        std::stringstream text;
        if (in)
            text << in.rdbuf();
        it = policies.emplace(key, in ? PolicyOf(text.str()) : RotationPolicy()).first;
    }
    RotationPolicy& policy = it->second;
    if (policy.every_line || !policy.started || size < 0) {
        policy.started = true;
        return true;
    }
    return size >= policy.threshold;
}

// Decimal digits of v (v >= 0) right-aligned in `width` characters, zero padded.
char* PutNumber(char* p, long long v, int width) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return p + width;
}

void LogLineTo(const char* path_or_null, const char* message) {
    TRACE_START("FileLogger");
    std::string board_path;
    if (path_or_null != nullptr) {
        board_path = path_or_null;
    } else {
        std::lock_guard<std::mutex> lock(g_settings_mutex);
        board_path = g_log_file;
    }
    const std::string path = RootPath(board_path);
    gw::UniqueFile file(std::fopen(path.c_str(), "a+e"));
    if (!file) {
        // A path the root refused is named as configured.
        std::printf("Can not open log file '%s'\n",
                    path.empty() ? board_path.c_str() : path.c_str());
        std::perror("open");
        return;
    }
    char stamp[kStampBufferSize];
    MakeStamp(stamp, sizeof stamp);
    char line[kFileLoggerLineSize];
    const int full =
        std::snprintf(line, sizeof line, "[%s]:%s\n", stamp, message != nullptr ? message : "");
    if (full >= static_cast<int>(sizeof line)) {
        // A line cut to the buffer still ends with its line end, so the next
        // line of the log starts on a line of its own.
        line[sizeof line - 2] = '\n';
    }
    const int written = std::fprintf(file.get(), "%s", line);
    if (written <= 0) {
        std::printf("Can not write message into file '%s'\n", path.c_str());
    } else {
        std::printf("Message Written into File '%s' Successfully\n", path.c_str());
    }
    off_t size = -1;
    struct stat st;
    if (std::fflush(file.get()) == 0 && fstat(fileno(file.get()), &st) == 0)
        size = st.st_size;
    file.reset();
    std::string config;
    {
        std::lock_guard<std::mutex> lock(g_settings_mutex);
        config = g_rotate_config;
    }
    if (!config.empty() && RotationDue(config, size) && RunLogRotate(config) < 0) {
        std::printf("Fails to execute logrotate\n");
    }
    TRACE_END("FileLogger");
}

}  // namespace

void InitLogFile(const char* path) {
    if (path == nullptr) {
        return;
    }
    SetLogFile(path);
    // Opened only to create it; closed at once.
    (void)gw::UniqueFile(std::fopen(RootPath(path).c_str(), "a+e"));
}

void SetLogFile(const char* path) {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    g_log_file = path != nullptr ? path : "";
    RememberForSignalPath(g_log_file);
}

std::string LogFilePath() {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    return g_log_file;
}

void SetLogRotateConfig(const char* config_path) {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    g_rotate_config = config_path != nullptr ? config_path : "";
    g_signal_bracket_form = !g_rotate_config.empty();
}

void SetLogStampFunction(LogStampFunction stamp) {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    g_stamp = stamp;
}

std::string FormatText(const char* format, va_list args) {
    if (format == nullptr) {
        return std::string();
    }
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    return text;
}

void WriteLogMessage(const char* format, ...) {
    if (format == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string message = FormatText(format, args);
    va_end(args);

    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_settings_mutex);
        path = g_log_file;
    }
    if (path.empty()) {
        return;
    }
    char stamp[kStampBufferSize];
    MakeStamp(stamp, sizeof stamp);
    std::string line = stamp;
    line += ": ";
    line += message;
    line += '\n';
    (void)AppendWhole(RootPath(path), line);
}

void WriteLogLine(const char* text) {
    WriteLogMessage("%s", text != nullptr ? text : "");
}

void vFileLogger(const char* message) {
    LogLineTo(nullptr, message);
}

void FileLogger(const std::string& message) {
    LogLineTo(nullptr, message.c_str());
}

void SetUpDayFirstLogFile(const std::string& log_path, const char* logrotate_config) {
    SetLogFile(log_path.c_str());
    SetLogStampFunction(::GetDayFirstTimeStampQuiet);
    SetLogRotateConfig(logrotate_config);
}

void vFileLoggerToFile(const char* path, const char* message) {
    LogLineTo(path != nullptr ? path : "", message);
}

long long AppendLogText(const std::string& text) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_settings_mutex);
        path = RootPath(g_log_file);
    }
    const gw::UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd) {
        return -1;
    }
    (void)!write(fd.get(), text.data(), text.size());
    struct stat st;
    return fstat(fd.get(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

void RotateLogIfDue(long long size) {
    std::string config;
    {
        std::lock_guard<std::mutex> lock(g_settings_mutex);
        config = g_rotate_config;
    }
    if (!config.empty() && RotationDue(config, static_cast<off_t>(size))) {
        RunLogRotate(config);
    }
}

int RunLogRotate(const std::string& config_path) {
    const std::string root = GatewayRoot();
    if (root.empty()) {
        return RunCommand({"logrotate", config_path});
    }
    // Under a root logrotate keeps its state inside the root too.
    const std::string config = PreparedConfig(config_path, root);
    if (config.empty()) {
        return -1;  // a configuration path the root refused (and named)
    }
    const size_t slash = config.find_last_of('/');
    const std::string state = root + "/var/lib/logrotate/" + config.substr(slash + 1) + ".status";
    return RunCommand({"logrotate", "-s", state, config});
}

void WriteLogMessageSignalSafe(const char* text) {
    if (g_signal_log_path[0] == '\0' || text == nullptr) {
        return;
    }
    // Local time from the offset noted at start: localtime_r may take locks.
    const long long local = static_cast<long long>(time(nullptr)) + g_signal_utc_offset.load();
    long long days = local / 86400;
    long long secs = local % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    char line[1024];
    char* p = line;
    const bool bracket = g_signal_bracket_form.load();
    if (bracket) {
        *p++ = '[';
    }
    p = PutNumber(p, year, 4);
    *p++ = '-';
    p = PutNumber(p, month, 2);
    *p++ = '-';
    p = PutNumber(p, day, 2);
    *p++ = ' ';
    p = PutNumber(p, secs / 3600, 2);
    *p++ = ':';
    p = PutNumber(p, secs / 60 % 60, 2);
    *p++ = ':';
    p = PutNumber(p, secs % 60, 2);
    if (bracket) {
        *p++ = ']';
        *p++ = ':';
    } else {
        *p++ = ':';
        *p++ = ' ';
    }
    const size_t room = sizeof line - static_cast<size_t>(p - line) - 1;
    size_t n = std::strlen(text);
    if (n > room) {
        n = room;
    }
    std::memcpy(p, text, n);
    p += n;
    *p++ = '\n';
    // open, write and close only: safe where a signal interrupted the thread.
    const gw::UniqueFd fd(open(g_signal_log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd) {
        (void)!write(fd.get(), line, static_cast<size_t>(p - line));
    }
}

void UseLineBufferedStdout() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}
