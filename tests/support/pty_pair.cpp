#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace gwtest {
namespace {

bool MakeParent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 || MakeDirs(path.substr(0, slash));
}

}  // namespace

PtyPair::~PtyPair() {
    Stop();
}

bool PtyPair::Start(const std::string& link_a, const std::string& link_b, milliseconds timeout) {
    if (!MakeParent(link_a) || !MakeParent(link_b)) {
        ADD_FAILURE() << "cannot create the parent directory of " << link_a << " or " << link_b;
        return false;
    }
    // A link left over from an earlier run would make the wait below succeed
    // at once; socat replaces it anyway.
    ::unlink(link_a.c_str());
    ::unlink(link_b.c_str());
    a_ = link_a;
    b_ = link_b;
    if (!socat_.Start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + link_a,
                                "pty,raw,echo=0,link=" + link_b}))
        return false;
    // socat reports the transfer loop once both ends exist.
    const bool ready = socat_.WaitForOutputLine("starting data transfer loop", timeout) &&
                       WaitForFile(link_a, timeout) && WaitForFile(link_b, timeout);
    if (!ready) {
        ADD_FAILURE() << "socat pty pair did not come up:\n" << socat_.Stderr();
        socat_.Stop();
        return false;
    }
    return true;
}

void PtyPair::Stop() {
    socat_.Stop();
    // socat removes its links on a clean exit; make sure after a kill too.
    if (!a_.empty())
        ::unlink(a_.c_str());
    if (!b_.empty())
        ::unlink(b_.c_str());
}

bool PtyPair::Running() {
    return socat_.Running();
}

int OpenRawTty(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct termios tio;
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

}  // namespace gwtest
