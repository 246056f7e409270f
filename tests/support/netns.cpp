/*
 * Moves threads of the test process into one shared private network namespace. The first
 * successful call creates it, raises loopback and keeps a descriptor to it; later calls compare
 * inodes and join through that descriptor if the thread is elsewhere. The mutex covers the whole
 * decision, so two threads cannot each create a namespace.
 */
#include "tests/support/netns.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace gwtest {
namespace {

std::mutex g_netns_mutex;  // guards g_netns_fd
int g_netns_fd = -1;       // the private namespace, kept open so other threads can join it

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool BringLoopbackUp(std::string* error) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = Errno("socket");
        return false;
    }
    struct ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        // SIOCSIFFLAGS replaces the whole set, so the flags just read are extended, not written
        // from scratch.
        ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
        ok = ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    }
    if (!ok)
        *error = Errno("bringing lo up");
    ::close(fd);
    return ok;
}

// Inode of the calling thread's network namespace (0 when unknown).
ino_t CurrentNamespaceInode() {
    struct stat st;
    // Namespaces belong to threads; /proc/self would show the main thread's.
    if (::stat("/proc/thread-self/ns/net", &st) != 0)
        return 0;
    return st.st_ino;
}

}  // namespace

bool EnterPrivateNetworkNamespace(std::string* error) {
    std::string local_error;
    if (error == nullptr)
        error = &local_error;
    std::lock_guard<std::mutex> lock(g_netns_mutex);

    if (g_netns_fd >= 0) {
        struct stat st;
        if (::fstat(g_netns_fd, &st) == 0 && st.st_ino == CurrentNamespaceInode())
            return true;
        if (::setns(g_netns_fd, CLONE_NEWNET) != 0) {
            *error = Errno("setns");
            return false;
        }
        return true;
    }

    if (::unshare(CLONE_NEWNET) != 0) {
        *error = Errno("unshare(CLONE_NEWNET)");
        return false;
    }
    if (!BringLoopbackUp(error))
        return false;
    // Opened last, so that later callers can join only a namespace whose loopback is up. Started
    // programs need no descriptor, as they inherit the namespace itself.
    g_netns_fd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (g_netns_fd < 0) {
        *error = Errno("open /proc/thread-self/ns/net");
        return false;
    }
    return true;
}

bool InPrivateNetworkNamespace() {
    std::lock_guard<std::mutex> lock(g_netns_mutex);
    return g_netns_fd >= 0;
}

}  // namespace gwtest
