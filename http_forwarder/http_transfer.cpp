/*
 * Sends documents over HTTP with libcurl and judges the answers. Each transfer builds its own
 * handle, header list and response body, takes its limits and trust store from CommonOptions, and
 * succeeds only when libcurl reports no error and the status is 200. The main transfer can also
 * search the body for a rejection text read from a file. HttpGlobalInit belongs before the first
 * transfer. The network helpers keep an up flag and a down flag in step with the WAN state or an
 * event.
 */
#include "http_forwarder/http_transfer.h"

#include <curl/curl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "common/board_status.h"
#include "common/log.h"
#include "common/root_path.h"
#include "common/trace.h"
#include "common/unique_handle.h"
#include "forwarding/shared_utilities.h"

namespace gw::http {

namespace {

const char* const kModule = "CurlClient";
const char* const kServerResponseFile = "/root/serverresponsestring";

// Frees the handle on every return path of a transfer, the early error returns included.
struct CurlEasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// The response body of one transfer.
struct ResBodyContent {
    std::string pC8_ResBody;
    bool overflow = false;
};

// libcurl may call this several times for one body and the data has no terminating zero, so each
// piece is appended by its length. Any return other than `bytes` makes curl_easy_perform fail, and
// the transfer then returns -1.
size_t qv_message_callback(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<ResBodyContent*>(user);
    const size_t bytes = size * count;
    body->pC8_ResBody.append(data, bytes);
    // Tested after the append: a body of exactly kResponseBodyMax bytes is kept, one byte more
    // drops all of it.
    if (body->pC8_ResBody.size() > kResponseBodyMax) {
        printf("copied response exceeds maximum pC8_ResBody size, response message '%s'\n",
               ShownText(body->pC8_ResBody).c_str());
        body->pC8_ResBody.clear();
        body->overflow = true;
        return 0;  // libcurl ends the transfer with its write error
    }
    return bytes;
}

// Adds a header; false when libcurl cannot hold it.
bool AddHeader(CurlList& list, const std::string& header) {
    curl_slist* extended = curl_slist_append(list.get(), header.c_str());
    if (extended == nullptr) {
        return false;
    }
    // For a list that already has entries, curl_slist_append returns the same head. Without the
    // release, reset would free that list and then hold the freed pointer. On failure above, the
    // old list stays owned.
    list.release();
    list.reset(extended);
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Under a root tree the trust store is the root's copy of the system bundle,
// so that a test CA can stand in; peer and host verification stay on.
void UseRootCaBundle(CURL* curl) {
    if (GatewayRoot().empty()) {
        return;
    }
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info != nullptr && info->cainfo != nullptr) {
        const std::string bundle = RootPath(info->cainfo);
        if (FileExists(bundle)) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, bundle.c_str());
            // Clears the certificate directory as well, so that only the root's bundle decides.
            // When the root has no bundle, neither option is touched and libcurl's defaults apply.
            curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        }
    }
}

// The limit of the whole transfer in milliseconds (0: none): the configured
// ServerDNSLookupTime (none when not above 0), cut to what is left until
// `deadline` (at least 1 ms, so a transfer that has no time left fails at
// once rather than running unbounded).
long WholeTransferLimitMs(const ServerClientSettings& server, TransferDeadline deadline) {
    // In 64 bits: a long holds 32 on the board.
    const int64_t long_max = std::numeric_limits<long>::max();
    // Widened before the multiplication: 2147484 seconds already exceed a 32-bit value in
    // milliseconds.
    const int64_t configured =
        server.i32_DNSLookupTime > 0 ? int64_t{server.i32_DNSLookupTime} * 1000 : 0;
    int64_t limit = configured;
    if (deadline != kNoTransferDeadline) {
        const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 deadline - std::chrono::steady_clock::now())
                                 .count();
        const int64_t left_ms = left > 1 ? left : 1;
        // With 30 s configured and 12 s left the limit is 12000; with nothing configured it is
        // 12000 too; with 5 s configured it is 5000. A deadline already past gives 1, because
        // libcurl reads 0 as no limit.
        limit = configured > 0 && configured < left_ms ? configured : left_ms;
    }
    return static_cast<long>(std::min(limit, long_max));
}

// Options every transfer shares: no signals from the resolver's time-outs
// (the daemon is threaded), no redirects (credentials stay with the
// configured host), the root's trust store.
void CommonOptions(CURL* curl, ResBodyContent* body, const ServerClientSettings& server,
                   TransferDeadline deadline) {
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, qv_message_callback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    // The two limits as the board has always applied them: ServerDNSLookupTime
    // bounds the whole transfer, ServerMaximumTransferTimeout the connection;
    // the record's deadline bounds both.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, WholeTransferLimitMs(server, deadline));
    // This option counts in seconds, unlike the one above. libcurl reads 0 as its own default
    // connection limit, not as none.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(server.i32_MaximumTransferTimeout));
    UseRootCaBundle(curl);
}

void PrintAndLog(const std::string& text) {
    printf("%s\n", text.c_str());
    FileLogger(text);
}

}  // namespace

int HttpGlobalInit() {
    // Writing to a connection the peer has closed raises SIGPIPE, which would end the process.
    // Transfers set CURLOPT_NOSIGNAL, so libcurl does not guard against it; the write now fails
    // with an error instead.
    signal(SIGPIPE, SIG_IGN);
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        printf("Error: curl global init\n");
        return -1;
    }
    return 0;
}

// An unknown state leaves both flags as they were; otherwise exactly one of them is 1.
void ReadNetworkStatus(QuenbyFlags& flags) {
    const WanState wan = ReadNetworkStatusFile();
    if (wan == WanState::kUnknown)
        return;
    flags.c8_NWKUPFlag = wan == WanState::kUp ? 1 : 0;
    flags.c8_NWKDNFlag = wan == WanState::kUp ? 0 : 1;
}

void CheckNWKEvent(const std::string& message, QuenbyFlags& flags) {
    gw::fwd::CheckNWKEvent(message, flags.c8_NWKUPFlag, flags.c8_NWKDNFlag, "QuenbyFlags");
}

void ReadServerResponseString(std::string& text) {
    const std::string path = RootPath(kServerResponseFile);
    const gw::UniqueFile file(fopen(path.c_str(), "r"));
    // Without the file the caller's text stays, so the check goes on with what was passed in. A
    // file that opens but is empty clears it.
    if (!file) {
        perror("Error opening serverresponsestring file");
        return;
    }
    text.clear();
    char line[1024];
    if (fgets(line, sizeof(line), file.get()) != nullptr) {
        text = line;
        // The rejection word is compared without the file's line end, so a
        // body that carries the word without a line after it is still a
        // rejection.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        printf("serverresponsestring:%s\n", text.c_str());
        printf("serverresponsestring length :%zu\n", text.size());
    }
}

// Returns 0 only for a 200 answer that also passes the rejection check when that is enabled.
// `server_response` goes both ways: it is replaced when the rejection file can be read.
int qv_run_curl_client(const ServerClientSettings& server, const std::string& document,
                       int32_t record_number, std::string& server_response,
                       TransferDeadline deadline) {
    TRACE_START(kModule);
    (void)record_number;
    ResBodyContent body;
    const std::string shown_document = ShownText(document);
    printf("prepared packet *** %s ***\n", shown_document.c_str());
    FileLogger("prepared packet *** " + shown_document + " ***");

    CurlHandle curl(curl_easy_init());
    if (!curl) {
        printf("Error: curl easy init\n");
        return -1;
    }
    printf("URL = %s\n", UrlForDisplay(server.pc8_HTTPServerURL).c_str());
    // Without a URL the option stays unset and curl_easy_perform ends with an error, which gives
    // -1.
    if (server.has_HTTPServerURL) {
        curl_easy_setopt(curl.get(), CURLOPT_URL, server.pc8_HTTPServerURL.c_str());
    }
    if (server.httpmethod == 0) {
        curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    } else {
        // Changes only the method word. The post fields set further down still apply, so the GET
        // request carries the document as its body.
        curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, "GET");
    }
    CurlList headers;
    // Once one header fails the rest are skipped, and the single test below stops the request, so
    // it never goes out without its authorization or content type.
    bool headers_ok = true;
    if (server.httpauthenable == 1) {
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, server.username.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, server.password.c_str());
    } else if (server.httpauthenable == 2) {
        headers_ok = AddHeader(headers, "Authorization: Bearer " + server.BearerToken);
    }
    headers_ok = headers_ok && AddHeader(headers, "Accept: */*");
    printf("contentType = %s\n", server.ContentType.c_str());
    headers_ok = headers_ok && AddHeader(headers, "Content-Type: " + server.ContentType);
    if (!headers_ok) {
        PrintAndLog("Error: curl header list");
        return -1;
    }
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // libcurl copies neither the header list nor these bytes; both must live until the transfer
    // has ended. The size is given so that a zero byte in the document does not cut it short.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, document.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(document.size()));
    CommonOptions(curl.get(), &body, server, deadline);

    CURLcode rc = curl_easy_perform(curl.get());
    if (rc != CURLE_OK) {
        char line[128];
        snprintf(line, sizeof(line), "Error: curl easy perform, error code = %d", rc);
        PrintAndLog(line);
        return -1;
    }
    char line[256];
    snprintf(line, sizeof(line), "curl_easy_perform success, return code = %d", rc);
    PrintAndLog(line);
    long code = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &code);
    snprintf(line, sizeof(line), "Returned RESPONSE CODE: %ld", code);
    PrintAndLog(line);
    // libcurl reports success for any completed exchange, a 404 included, so the status needs its
    // own test. Other 2xx codes fail here too, and so does a redirect, since it is not followed.
    if (code != 200) {
        snprintf(line, sizeof(line), "Wrong i8_Response code: %ld", code);
        PrintAndLog(line);
        return -1;
    }
    // The server's answer is outside text: shown, never printed raw.
    const std::string shown_body = ShownText(body.pC8_ResBody);
    printf("RESPONSE MESSAGE:\n----------START---------%s\n--------END---------\n",
           shown_body.c_str());
    printf("Response message length---------%zu\n", body.pC8_ResBody.size());
    FileLogger("RESPONSE MESSAGE:\n----------START---------" + shown_body +
               "\n--------END---------    ");
    double total = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_TOTAL_TIME, &total);
    snprintf(line, sizeof(line), "Time took for packet transmission: %f", total);
    PrintAndLog(line);
    curl_off_t received = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_SIZE_DOWNLOAD_T, &received);
    snprintf(line, sizeof(line), "Length of received response: %f", static_cast<double>(received));
    PrintAndLog(line);

    // The file holds the text of a rejection, so the answer is accepted when that text is nowhere
    // in the body. It is read again for each transfer, and a changed file counts from the next
    // one.
    if (server.serverresponsevalidationenable == 1) {
        ReadServerResponseString(server_response);
        printf("SeverResponseString:%s\n", server_response.c_str());
        printf("ResBodyContent.pC8_ResBody:%s\n", shown_body.c_str());
        // An empty rejection text is found in every body: with the check on
        // and no text to compare, nothing counts as accepted.
        if (body.pC8_ResBody.find(server_response) != std::string::npos) {
            PrintAndLog("Invalid response received from the server");
            return -1;
        }
        PrintAndLog("Valid response received from the server");
    }
    TRACE_END(kModule);
    return 0;
}

// Picks the comma-separated field at `record_index`, counted from 0: for "OK,17,3" and index 1 the
// number is 17 and the result 0. An index past the last field leaves 0, which means no record and
// returns -1.
int qv_check_server_response(const std::string& body, uint16_t record_index,
                             int32_t* record_number) {
    constexpr size_t kResponseFieldsMax = 130;
    int32_t number = 0;
    size_t start = 0;
    // `<=` lets an empty field after a final comma be visited; behind the last field `start` is
    // size + 1, which ends the loop.
    for (size_t field = 0; field < kResponseFieldsMax && start <= body.size(); ++field) {
        size_t comma = body.find(',', start);
        if (comma == std::string::npos) {
            comma = body.size();
        }
        if (field == record_index) {
            const std::string text = body.substr(start, comma - start);
            number = qv_strtol(text.c_str(), 10);
            // A text that is no number reads as -1: it names no record.
            if (number == -1 && text != "-1") {
                number = 0;
            }
            break;
        }
        start = comma + 1;
    }
    if (record_number != nullptr) {
        *record_number = number;
    }
    printf("Server response record number = %d\n", number);
    return number == 0 ? -1 : 0;
}

// Always posts, to the secondary URL, with a fixed content type and without credentials. The
// answer's body is only shown; the status alone decides the result.
int PublishToTestServer(const ServerClientSettings& server, const std::string& document,
                        TransferDeadline deadline) {
    ResBodyContent body;
    const std::string shown_document = ShownText(document);
    printf("prepared packet *** %s ***\n", shown_document.c_str());
    FileLogger("Test Server prepared packet: \n *** " + shown_document + " ***\n");
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        PrintAndLog("Test Server Error: curl easy init");
        return -1;
    }
    CurlList headers;
    if (!AddHeader(headers, "Accept: */*") ||
        !AddHeader(headers, "Content-Type: application/x-www-form-urlencoded")) {
        PrintAndLog("Test Server Error: curl header list");
        return -1;
    }
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_URL, server.SecondaryServerURL.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, document.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(document.size()));
    CommonOptions(curl.get(), &body, server, deadline);

    CURLcode rc = curl_easy_perform(curl.get());
    char line[128];
    if (rc != CURLE_OK) {
        snprintf(line, sizeof(line), "Test Server Error: curl easy perform, error code = %d", rc);
        PrintAndLog(line);
        return -1;
    }
    // Printed and logged separately because the two texts differ in the capital of "Server".
    printf("Test Server curl_easy_perform success, return code = %d\n", rc);
    snprintf(line, sizeof(line), "Test server curl_easy_perform success, return code = %d", rc);
    FileLogger(line);
    long code = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &code);
    snprintf(line, sizeof(line), "Test server Returned RESPONSE CODE: %ld", code);
    PrintAndLog(line);
    if (code != 200) {
        snprintf(line, sizeof(line), "Test server Wrong i8_Response code: %ld", code);
        PrintAndLog(line);
        return -1;
    }
    printf("Test server RESPONSE MESSAGE:\n----------START---------%s\n--------END---------\n",
           ShownText(body.pC8_ResBody).c_str());
    return 0;
}

}  // namespace gw::http
