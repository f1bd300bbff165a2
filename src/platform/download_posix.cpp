#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/download.h"
#include "platform/error.h"
#include "platform/text.h"

namespace platform {

namespace {

// The urlmon result codes a Windows build reports for the same failures.
constexpr uint32_t kInvalidUrl = 0x800C0002;        // INET_E_INVALID_URL
constexpr uint32_t kCannotConnect = 0x800C0004;     // INET_E_CANNOT_CONNECT
constexpr uint32_t kResourceNotFound = 0x800C0005;  // INET_E_RESOURCE_NOT_FOUND
constexpr uint32_t kObjectNotFound = 0x800C0006;    // INET_E_OBJECT_NOT_FOUND
constexpr uint32_t kDataNotAvailable = 0x800C0007;  // INET_E_DATA_NOT_AVAILABLE
constexpr uint32_t kDownloadFailure = 0x800C0008;   // INET_E_DOWNLOAD_FAILURE
constexpr uint32_t kTimeout = 0x800C000B;           // INET_E_CONNECTION_TIMEOUT
constexpr uint32_t kSecurityProblem = 0x800C000E;   // INET_E_SECURITY_PROBLEM
constexpr uint32_t kPathNotFound = 0x80070003;      // HRESULT of ERROR_PATH_NOT_FOUND
constexpr uint32_t kAccessDenied = 0x80070005;      // HRESULT of ERROR_ACCESS_DENIED

// libcurl adds codes in every version: the switch is over the number, and every code not named
// here is a plain download failure.
uint32_t code_for_curl(CURLcode rc) {
    switch (static_cast<int>(rc)) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return kInvalidUrl;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return kResourceNotFound;
        case CURLE_COULDNT_CONNECT:
            return kCannotConnect;
        case CURLE_HTTP_RETURNED_ERROR:
            return kObjectNotFound;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return kDataNotAvailable;
        case CURLE_OPERATION_TIMEDOUT:
            return kTimeout;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return kSecurityProblem;
        case CURLE_WRITE_ERROR:
            return kAccessDenied;
        default:
            return kDownloadFailure;
    }
}

// What one transfer carries to curl's callbacks.
struct Transfer {
    std::FILE* file = nullptr;
    const DownloadLimits* limits = nullptr;
    DownloadPace pace;
    uint64_t received = 0;
    FailureKind stopped = FailureKind::None;  // why a callback ended the transfer
};

size_t write_to_file(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (t->received + bytes > t->limits->max_bytes) {
        t->stopped = FailureKind::TooLarge;
        return 0;
    }
    t->received += bytes;
    return std::fwrite(data, 1, bytes, t->file);
}

// Called by curl about once a second even while nothing arrives, so a stall is seen.
int check_limits(void* user, curl_off_t announced, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (announced > 0 && static_cast<uint64_t>(announced) > t->limits->max_bytes) {
        t->stopped = FailureKind::TooLarge;
    } else if (t->limits->cancelled && t->limits->cancelled()) {
        t->stopped = FailureKind::Cancelled;
    } else if (t->pace.too_slow(steady_ms(), static_cast<uint64_t>(now < 0 ? 0 : now))) {
        t->stopped = FailureKind::TooSlow;
    }
    return t->stopped == FailureKind::None ? 0 : 1;
}

// 0, or the urlmon code nearest to what went wrong; `stopped` says when a limit ended it.
uint32_t download_result(const std::wstring& url, const std::filesystem::path& destination,
                         const DownloadLimits& limits, FailureKind& stopped) {
    static std::once_flag curl_ready;
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::FILE* file = std::fopen(destination.c_str(), "wb");
    if (!file) return errno == ENOENT || errno == ENOTDIR ? kPathNotFound : kAccessDenied;

    CURL* curl = curl_easy_init();
    if (!curl) {
        std::fclose(file);
        return kDownloadFailure;
    }
    Transfer transfer{
        file, &limits,
        DownloadPace(limits.min_bytes_per_second, limits.window_seconds, steady_ms())};
    std::string url_utf8 = wide_to_utf8(url);
    curl_easy_setopt(curl, CURLOPT_URL, url_utf8.c_str());
    // The address was checked already; curl is held to the same rule on its own.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, plain_http_allowed() ? "http,https" : "https");
    // Redirects are followed as the Windows service follows them, but never away from TLS.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_limits);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_to_file);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);

    bool closed = std::fclose(file) == 0;
    stopped = transfer.stopped;
    if (rc == CURLE_FILESIZE_EXCEEDED) stopped = FailureKind::TooLarge;
    if (rc == CURLE_UNSUPPORTED_PROTOCOL) stopped = FailureKind::Refused;  // a redirect to http
    if (rc != CURLE_OK) return code_for_curl(rc);
    return closed ? 0 : kAccessDenied;
}

}  // namespace

void init_download_service() {}

bool download_url_to_file(const std::wstring& url, const std::filesystem::path& destination,
                          const DownloadLimits& limits) {
    if (!download_address_allowed(wide_to_utf8(url), false)) return fail(FailureKind::Refused);
    FailureKind stopped = FailureKind::None;
    uint32_t code = download_result(url, destination, limits, stopped);
    if (code == 0) return true;
    return fail(stopped == FailureKind::None ? FailureKind::System : stopped, code);
}

}  // namespace platform
