/*
 * Answers HTTP requests from one background thread and keeps those it has read for the test to
 * inspect. Start() opens the listening socket and launches Serve(), which accepts a connection and
 * sees it through HandleConnection() before taking the next. The request log and the prepared
 * response are shared with the test's thread under mutex_, and arrived_ signals both a new request
 * and a stop. Stop() clears running_, joins the thread and only then closes the socket, because
 * the thread polls that descriptor.
 */
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace gwtest {

namespace {

const char* Reason(int code) {
    switch (code) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// One accepted connection, plain or TLS.
class Connection {
  public:
    // Takes over fd: the destructor closes it whatever the handshake's result. With a context the
    // TLS handshake runs right here, so Ok() has to be checked before the first Read or Write.
    Connection(int fd, SSL_CTX* ctx) : fd_(fd) {
        if (ctx != nullptr) {
            ssl_ = SSL_new(ctx);
            SSL_set_fd(ssl_, fd_);
            if (SSL_accept(ssl_) != 1) {
                ok_ = false;
            }
        }
    }
    ~Connection() {
        if (ssl_ != nullptr) {
            // The TLS close notice has to go out while the socket is still open. SSL_free does not
            // close a descriptor given through SSL_set_fd, hence the separate close.
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        close(fd_);
    }
    bool Ok() const { return ok_; }
    // Reads some bytes; <= 0 on end or error.
    int Read(char* buffer, int size) {
        if (ssl_ != nullptr) {
            return SSL_read(ssl_, buffer, size);
        }
        ssize_t n = recv(fd_, buffer, static_cast<size_t>(size), 0);
        return static_cast<int>(n);
    }
    bool Write(const std::string& text) {
        size_t done = 0;
        // One call may take only part of the text, so the loop goes on from `done`. MSG_NOSIGNAL
        // turns a send to a vanished client into an error return instead of a SIGPIPE.
        while (done < text.size()) {
            int n = ssl_ != nullptr
                        ? SSL_write(ssl_, text.data() + done, static_cast<int>(text.size() - done))
                        : static_cast<int>(
                              send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL));
            if (n <= 0) {
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

  private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool ok_ = true;
};

std::string Trim(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t\r");
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
    for (const auto& header : headers) {
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0) {
            return header.second;
        }
    }
    return std::string();
}

// Tells a header sent with an empty value from one not sent at all; Header() returns an empty
// string for both.
bool HttpRequest::HasHeader(const std::string& name) const {
    for (const auto& header : headers) {
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

HttpServer::HttpServer() : HttpServer(Options()) {}

HttpServer::HttpServer(Options options) : options_(std::move(options)) {}

HttpServer::~HttpServer() {
    // The thread reads ssl_ctx_ for each connection, so it must have ended before the context is
    // freed.
    Stop();
    if (ssl_ctx_ != nullptr) {
        SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
    }
}

bool HttpServer::Start() {
    if (running_.load()) {
        return true;
    }
    // The context outlives Stop(), so a second Start() reuses it without reading the files again.
    if (!options_.cert_file.empty() && ssl_ctx_ == nullptr) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (ctx == nullptr ||
            SSL_CTX_use_certificate_chain_file(ctx, options_.cert_file.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, options_.key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
            ADD_FAILURE() << "HttpServer: cannot load " << options_.cert_file;
            if (ctx != nullptr) {
                SSL_CTX_free(ctx);
            }
            return false;
        }
        ssl_ctx_ = ctx;
    }
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) {
        ADD_FAILURE() << "HttpServer: socket: " << strerror(errno);
        return false;
    }
    int one = 1;
    // Lets a restart bind the same port while closed connections of the earlier run are still in
    // TIME_WAIT.
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // A port obtained by an earlier Start() wins over the option: if port 0 gave 40001, a restart
    // asks for 40001 again and URLs handed out before stay valid.
    address.sin_port = htons(static_cast<uint16_t>(port_ != 0 ? port_ : options_.port));
    inet_pton(AF_INET, options_.bind_address.c_str(), &address.sin_addr);
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listen_fd_, 16) != 0) {
        ADD_FAILURE() << "HttpServer: bind/listen: " << strerror(errno);
        close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    socklen_t length = sizeof(address);
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Set before the thread exists, because Serve() leaves its loop as soon as it reads false.
    running_ = true;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void HttpServer::Stop() {
    // The exchange lets one call do the shutdown; a repeated one, such as the destructor's after
    // an explicit Stop(), returns here.
    if (!running_.exchange(false)) {
        return;
    }
    arrived_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listen_fd_ >= 0) {
        close(listen_fd_);
        listen_fd_ = -1;
    }
}

std::string HttpServer::Url(const std::string& path) const {
    if (!options_.cert_file.empty()) {
        return "https://localhost:" + std::to_string(port_) + path;
    }
    return "http://" + options_.bind_address + ":" + std::to_string(port_) + path;
}

void HttpServer::SetResponse(int code, std::string body, milliseconds delay) {
    std::lock_guard<std::mutex> lock(mutex_);
    response_code_ = code;
    response_body_ = std::move(body);
    response_delay_ = delay;
}

std::vector<HttpRequest> HttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t HttpServer::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

void HttpServer::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

bool HttpServer::WaitForCount(size_t count, milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is also tested before waiting, so requests already in the log count at once.
    // Clear() starts the count again from zero.
    return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void HttpServer::Serve() {
    while (running_.load()) {
        pollfd waiting{listen_fd_, POLLIN, 0};
        // The 100 ms limit makes the loop look at running_ regularly even when no client connects.
        if (poll(&waiting, 1, 100) <= 0) {
            continue;
        }
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // A client that goes quiet would hold up the ones queued behind it, so a blocking receive
        // or send fails after 5 s. Set before HandleConnection() so that the TLS handshake is
        // covered too.
        timeval limit{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        HandleConnection(fd);
    }
}

void HttpServer::HandleConnection(int fd) {
    Connection connection(fd, static_cast<SSL_CTX*>(ssl_ctx_));
    if (!connection.Ok()) {
        return;  // e.g. the client refused the certificate
    }
    std::string data;
    char buffer[4096];
    size_t header_end = std::string::npos;
    // A read may end in the middle of the headers or run on into the body, so bytes are gathered
    // until the blank line appears. A client that stops earlier leaves no entry in the log.
    while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
        int n = connection.Read(buffer, sizeof(buffer));
        if (n <= 0) {
            return;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    HttpRequest request;
    const std::string head = data.substr(0, header_end);
    size_t line_end = head.find("\r\n");
    const std::string request_line = head.substr(0, line_end);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, giving the method "GET" and the path "/a".
    // A query string stays part of the path.
    size_t sp1 = request_line.find(' ');
    size_t sp2 = request_line.find(' ', sp1 + 1);
    request.method = request_line.substr(0, sp1);
    request.path = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t position = line_end == std::string::npos ? head.size() : line_end + 2;
    while (position < head.size()) {
        size_t next = head.find("\r\n", position);
        if (next == std::string::npos) {
            next = head.size();
        }
        const std::string line = head.substr(position, next - position);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
        }
        position = next + 2;
    }
    std::string body = data.substr(header_end + 4);
    // Without a Content-Length header strtoul sees an empty string and gives 0, so the recorded
    // body is empty.
    const size_t length =
        static_cast<size_t>(strtoul(request.Header("Content-Length").c_str(), nullptr, 10));
    // Such a client holds its body back until it gets this interim reply; when the body has
    // already arrived with the headers, none is needed.
    if (strcasecmp(request.Header("Expect").c_str(), "100-continue") == 0 && body.size() < length) {
        connection.Write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    while (body.size() < length) {
        int n = connection.Read(buffer, sizeof(buffer));
        if (n <= 0) {
            break;
        }
        body.append(buffer, static_cast<size_t>(n));
    }
    request.body = body.substr(0, length);

    int code;
    std::string response_body;
    milliseconds delay;
    {
        // The request is logged and its response copied under one lock, so a later SetResponse()
        // affects only later requests. The log entry is made before the delay, and wait_for
        // releases the mutex meanwhile, so the test can see a request whose answer is still
        // pending.
        std::unique_lock<std::mutex> lock(mutex_);
        requests_.push_back(request);
        code = response_code_;
        response_body = response_body_;
        delay = response_delay_;
        arrived_.notify_all();
        if (delay.count() > 0) {
            arrived_.wait_for(lock, delay, [this] { return !running_.load(); });
        }
    }
    // After a stop the client gets no answer, just a closed connection.
    if (!running_.load()) {
        return;
    }
    connection.Write(
        "HTTP/1.1 " + std::to_string(code) + " " + Reason(code) +
        "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(response_body.size()) +
        "\r\nConnection: close\r\n\r\n" + response_body);
}

}  // namespace gwtest
