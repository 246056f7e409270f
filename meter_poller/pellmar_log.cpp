/*
 * Shortens received text for display and writes the poller's two logs, one through the shared
 * vFileLogger and one by appending directly.
 */
#include "meter_poller/pellmar_log.h"

#include <cerrno>
#include <cstdio>

#include "common/log.h"
#include "common/root_path.h"
#include "common/time_utils.h"
#include "common/unique_handle.h"
#include "common/visible_text.h"

namespace gw::meter {

std::string ShownReceived(const std::string& text) {
    return VisibleText(text, kShownReceivedChars);
}

void WriteLogRotateLog(const std::string& text) {
    vFileLogger(text.c_str());
}

void WriteCOMStatusLog(const std::string& text) {
    char stamp[32];
    GetTimeStampQuiet(stamp, sizeof stamp);
    // Opened anew for each line; when that fails the line is dropped and perror is the only
    // report.
    const gw::UniqueFile file(std::fopen(RootPath(kComStatusLogFile).c_str(), "a+"));
    if (!file) {
        std::perror("open");
        return;
    }
    std::fprintf(file.get(), "[%s]:%s\n", stamp, text.c_str());
}

}  // namespace gw::meter
