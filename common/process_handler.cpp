/*
 * Decides whether this process is the only instance by trying to bind a datagram socket to a path.
 * When the path is taken, a connect on the same descriptor tells a living owner from a leftover
 * file, and a leftover is removed so that the next pass of the loop can bind. Both public entry
 * points run the same routine and differ only in whether it prints. On either decided outcome the
 * descriptor stays open in one shared atomic, from which the close function later takes it.
 */
#include "common/process_handler.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/root_path.h"
#include "common/trace.h"

namespace {

constexpr const char* kModule = "ProcessHandler";

// The instance socket: -1 until ProcessHandler keeps one. Atomic because the
// signal thread closes it while the main thread may still read it.
std::atomic<int> g_instance_socket{-1};

// printf, unless the caller asked for the silent form.
void Say(bool print, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Say(bool print, const char* format, ...) {
    if (!print) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void Trace(bool print, int line, const char* function, const char* what) {
    if (print) {
        TraceLine(kModule, line, function, what);
    }
}

int TakeInstance(const char* lock_path, int retries, const char* name, bool print) {
    Trace(print, __LINE__, "ProcessHandler", "START");
    const char* shown = name != nullptr ? name : "";
    // A null lock path becomes the empty text, which is refused below together with a path that
    // RootPath() turned down.
    const std::string path = RootPath(lock_path != nullptr ? lock_path : "");

    struct sockaddr_un address;
    // The zeroed address supplies the terminating zero: the copy below brings none, and the length
    // check leaves at least one byte for it.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A cut path would name another socket (and another daemon's lock): refuse.
    if (path.empty() || path.size() > sizeof address.sun_path - 1) {
        Say(print,
            "Error: lock path '%s' is %zu bytes long; a UNIX socket path holds at most %zu\n",
            path.c_str(), path.size(), sizeof address.sun_path - 1);
        Say(print,
            "/*********** It neither connected to an existing daemon <%s> nor become daemon "
            "***************/\n",
            shown);
        Trace(print, __LINE__, "ProcessHandler", "END");
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    // The 2 is the size of the address family field before the path, so "/tmp/Example" (12 bytes)
    // gives 14.
    const socklen_t bind_length = static_cast<socklen_t>(path.size() + 2);

    // Close-on-exec keeps the socket out of started programs. A child that inherited it could
    // outlive the daemon and make the path look owned.
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    Say(print, "Socket File Descriptor = %d\n", fd);
    if (fd < 0) {
        Trace(print, __LINE__, "ProcessHandler", "END");
        return -1;
    }
    Say(print, "Success: UNIX domain Socket Created Successfully\n");

    // A negative count means no retry. Removing a leftover uses up an attempt, so with 0 retries
    // the path is cleared but the result is still -1.
    const int attempts = (retries < 0 ? 0 : retries) + 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        Say(print, "Bind a name to the socket\n");
        // The descriptor stays open from here on; closing it would give up the lock although the
        // file remains.
        if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), bind_length) == 0) {
            g_instance_socket = fd;
            Say(print, "Bind Success\n");
            Say(print, "/*********** There was no Daemon <%s> running before **********/\n", shown);
            Trace(print, __LINE__, "ProcessHandler", "END");
            return 0;
        }
        if (errno == EADDRINUSE) {
            Say(print, "bind failure: EADDRINUSE -> The given address is already in use\n");
            Say(print, "Connecting to Socket...\n");
            // A datagram socket needs no listener: connect succeeds as soon as a live socket is
            // bound at the path.
            if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0) {
                Say(print, "Connect Success\n");
                Say(print, "/************ Daemon <%s> is already running ************/\n", shown);
                g_instance_socket = fd;
                Trace(print, __LINE__, "ProcessHandler", "END");
                return 1;
            }
            // Kept at once, because the printing that follows may change errno.
            const int err = errno;
            Say(print, "Connect failure\n");
            if (err == ECONNREFUSED) {
                Say(print,
                    "connect failure: ECONNREFUSED -> No-one listening on the remote address\n");
                Say(print, "Could not connect to socket, assuming daemon died.\n");
                // Only a socket is ever removed: any other file at the path stays.
                struct stat st;
                // lstat does not follow a symbolic link, so a link at the path counts as no socket
                // and stays.
                if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
                    unlink(path.c_str());
                } else {
                    Say(print, "Could not remove '%s': not a socket\n", path.c_str());
                }
            } else {
                Say(print, "Could not connect to socket: '%s'\n", std::strerror(err));
            }
        } else {
            Say(print, "Could not bind to socket: '%s'\n", std::strerror(errno));
        }
    }
    Say(print,
        "/*********** It neither connected to an existing daemon <%s> nor become daemon "
        "***************/\n",
        shown);
    close(fd);
    Trace(print, __LINE__, "ProcessHandler", "END");
    return -1;
}

}  // namespace

int ProcessHandler(const char* lock_path, int retries, const char* name) {
    return TakeInstance(lock_path, retries, name, true);
}

int ProcessHandlerSilent(const char* lock_path, int retries) {
    return TakeInstance(lock_path, retries, "", false);
}

void CloseUnixDomainSocket() {
    // The exchange hands the descriptor to one caller only. A second close could otherwise hit an
    // unrelated file that had been given the same number.
    const int fd = g_instance_socket.exchange(-1);
    if (fd >= 0) {
        close(fd);
    }
}

int InstanceSocketDescriptor() {
    return g_instance_socket.load();
}
