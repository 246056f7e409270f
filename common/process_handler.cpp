#include "common/process_handler.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

}  // namespace

int ProcessHandler(const char* lock_path, int retries, const char* name) {
    TRACE_START(kModule);
    const char* shown = name != nullptr ? name : "";
    const std::string path = RootPath(lock_path != nullptr ? lock_path : "");

    struct sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A cut path would name another socket (and another daemon's lock): refuse.
    if (path.empty() || path.size() > sizeof address.sun_path - 1) {
        std::printf(
            "Error: lock path '%s' is %zu bytes long; a UNIX socket path holds at most %zu\n",
            path.c_str(), path.size(), sizeof address.sun_path - 1);
        std::printf(
            "/*********** It neither connected to an existing daemon <%s> nor become daemon "
            "***************/\n",
            shown);
        TRACE_END(kModule);
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const socklen_t bind_length = static_cast<socklen_t>(path.size() + 2);

    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::printf("Socket File Descriptor = %d\n", fd);
    if (fd < 0) {
        TRACE_END(kModule);
        return -1;
    }
    std::printf("Success: UNIX domain Socket Created Successfully\n");

    const int attempts = (retries < 0 ? 0 : retries) + 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::printf("Bind a name to the socket\n");
        if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), bind_length) == 0) {
            g_instance_socket = fd;
            std::printf("Bind Success\n");
            std::printf("/*********** There was no Daemon <%s> running before **********/\n",
                        shown);
            TRACE_END(kModule);
            return 0;
        }
        if (errno == EADDRINUSE) {
            std::printf("bind failure: EADDRINUSE -> The given address is already in use\n");
            std::printf("Connecting to Socket...\n");
            if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0) {
                std::printf("Connect Success\n");
                std::printf("/************ Daemon <%s> is already running ************/\n", shown);
                g_instance_socket = fd;
                TRACE_END(kModule);
                return 1;
            }
            const int err = errno;
            std::printf("Connect failure\n");
            if (err == ECONNREFUSED) {
                std::printf(
                    "connect failure: ECONNREFUSED -> No-one listening on the remote address\n");
                std::printf("Could not connect to socket, assuming daemon died.\n");
                // Only a socket is ever removed: any other file at the path stays.
                struct stat st;
                if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
                    unlink(path.c_str());
                } else {
                    std::printf("Could not remove '%s': not a socket\n", path.c_str());
                }
            } else {
                std::printf("Could not connect to socket: '%s'\n", std::strerror(err));
            }
        } else {
            std::printf("Could not bind to socket: '%s'\n", std::strerror(errno));
        }
    }
    std::printf(
        "/*********** It neither connected to an existing daemon <%s> nor become daemon "
        "***************/\n",
        shown);
    close(fd);
    TRACE_END(kModule);
    return -1;
}

void CloseUnixDomainSocket() {
    const int fd = g_instance_socket.exchange(-1);
    if (fd >= 0) {
        close(fd);
    }
}

int InstanceSocketDescriptor() {
    return g_instance_socket.load();
}
