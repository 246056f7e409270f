// A real HTTP(S) server on loopback standing in for the gateway's server:
// it records every request (method, path, headers, body) and answers with a
// response the test sets (code, body, delay). Plain HTTP, or HTTPS with a
// certificate of the test CA (MakeTestCertificates in tls_broker.h).
//
// One connection is served at a time, one request per connection (the
// response closes it), which is how the forwarder's transfers arrive.
// Like the broker, start it after the test has entered its private network
// namespace.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/wait.h"

namespace gwtest {

struct HttpRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
    std::string body;
    // The value of the first header named `name` (case-insensitive); empty
    // when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

class HttpServer {
  public:
    struct Options {
        std::string bind_address = "127.0.0.1";
        int port = 0;  // 0: a free port chosen by the system
        // HTTPS with this certificate and key (PEM); plain HTTP when empty.
        std::string cert_file;
        std::string key_file;
    };

    HttpServer();
    explicit HttpServer(Options options);
    ~HttpServer();  // stops the server
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds, listens and starts serving. False (with a gtest failure) on error.
    bool Start();
    // Stops serving and closes the listening socket (connections are refused
    // afterwards). Start() may be called again; the port is kept.
    void Stop();
    bool Running() const { return running_.load(); }

    int Port() const { return port_; }
    // "http://127.0.0.1:<port><path>" or "https://localhost:<port><path>".
    std::string Url(const std::string& path = "/") const;

    // The response to every following request: status code, body, and a
    // delay before the answer (a delay longer than the client's limit makes
    // the client give up: a time-out).
    void SetResponse(int code, std::string body = "OK", milliseconds delay = milliseconds(0));

    std::vector<HttpRequest> Requests() const;
    size_t Count() const;
    void Clear();
    // Waits until at least `count` requests have arrived.
    bool WaitForCount(size_t count, milliseconds timeout = kMustCome) const;

  private:
    void Serve();
    void HandleConnection(int fd);

    Options options_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
    void* ssl_ctx_ = nullptr;  // SSL_CTX*

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<HttpRequest> requests_;
    int response_code_ = 200;
    std::string response_body_ = "OK";
    milliseconds response_delay_{0};
};

}  // namespace gwtest
