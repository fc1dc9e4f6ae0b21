/*
 * Performs HTTP transfers with libcurl's easy interface and splits web addresses with its URL
 * parser. Each fetch has its own handle and its own Transfer, which the header and body callbacks
 * reach through their user pointer while curl_easy_perform runs. The header callback tracks the
 * announced length; the body callback applies the status and size rules and regroups the bytes
 * into chunks for the sink. Afterwards the flags in Transfer are read along with curl's result
 * code, since a callback that stops the transfer shows up there only as a write error.
 */
#include "updater/curl_http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace kelpmoor_lib::updater {
namespace {

constexpr const char* kUserAgent = "tovrin-updater/0.4.0";

// State of one fetch. It borrows the options, the sink and the handle, so it must not outlive
// fetch_with_curl's call. It is initialised by position there, so the field order matters.
struct Transfer {
    const HttpOptions* options;
    const ChunkSink* sink;
    bool refuse_status;
    CURL* curl;
    // Length announced by the latest response; none if it is absent or unreadable.
    std::optional<uint64_t> total;
    // Bytes not yet given to the sink, fewer than one chunk between callbacks.
    std::string pending;
    uint64_t received = 0;
    // Stopped because of the status, which the caller gets as a normal response and not as a
    // failure.
    bool refused = false;
    bool too_large = false;
    bool checked_status = false;
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Only the line is lower-cased, so the prefix must be given in lower case.
bool iequals_prefix(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), line.begin(), [](char a, char b) {
        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
    });
}

// Every response (a redirect's too) starts with its status line; the length is its own.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (iequals_prefix(line, "http/")) {
        t.total.reset();
    } else if (iequals_prefix(line, "content-length:")) {
        // 15 is the length of "content-length:". The trim is needed because curl passes the line
        // with its CR and LF, which parse_content_length would refuse.
        t.total = parse_content_length(trim(line.substr(15)));
    }
    return size * count;
}

void deliver(Transfer& t, std::string_view rest) {
    while (!rest.empty()) {
        // With a chunk of 4, 3 bytes pending and 6 arriving, this takes 1 and delivers, takes 4
        // and delivers, and keeps 1. The chunk size must be at least 1, or take stays 0 and the
        // loop does not end.
        const std::size_t take = std::min(rest.size(), t.options->chunk - t.pending.size());
        t.pending.append(rest.substr(0, take));
        rest.remove_prefix(take);
        if (t.pending.size() == t.options->chunk) {
            (*t.sink)(t.pending, t.total);
            t.pending.clear();
        }
    }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (!t.checked_status) {
        t.checked_status = true;
        long status = 0;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
        if (t.refuse_status && (status < 200 || status > 299)) {
            t.refused = true;
            // A count other than n makes curl stop the transfer; the flag set before keeps the
            // real reason.
            return 0;
        }
    }
    // Tested before anything is delivered, so the sink never gets more than max_body bytes. This
    // also covers bodies that come without an announced length.
    if (t.received + n > t.options->max_body) {
        t.too_large = true;
        return 0;
    }
    t.received += n;
    try {
        deliver(t, std::string_view(data, n));
    } catch (...) {
        // Nothing may cross libcurl's callback; a chunk we cannot keep ends the transfer.
        t.too_large = true;
        return 0;
    }
    return n;
}

std::expected<HttpResponse, HttpFailure> fetch_with_curl(const HttpOptions& options,
                                                         const ChunkSink& sink,
                                                         bool refuse_status) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::unexpected(HttpFailure{"failed to set up the HTTP client"});
    Transfer t{&options, &sink, refuse_status, curl.get(), {}, {}, 0, false, false, false};
    std::array<char, CURL_ERROR_SIZE> message{};
    const std::string accept = "Accept: " + options.accept;
    // libcurl keeps only the pointer to a header list, so the list has to live until the transfer
    // is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, accept.c_str()), curl_slist_free_all);

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, options.url.c_str());
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message.data());
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, options.protocols.c_str());
    // Redirects get the same restriction as the first address: with "https", a redirect to plain
    // http fails.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, options.protocols.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, options.max_redirects);
    // curl_easy_setopt is variadic and converts nothing, so number options need exactly the type
    // libcurl reads, hence the casts and L suffixes.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit of 1 byte per second this ends a stalled transfer, while a slow one
    // that keeps moving goes on. Without options.total nothing else bounds its length once
    // connected.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_time.count()));
    if (options.total)
        curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(options.total->count()));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    const bool success = status >= 200 && status <= 299;
    // Comes first, because curl reports the stop made in on_body as an error although the status
    // is a valid answer.
    if (t.refused) return HttpResponse{status};
    // An announced length over the cap fails before the first body byte, also for a status
    // whose body would have been refused anyway.
    if (refuse_status && !success && status != 0 && rc == CURLE_FILESIZE_EXCEEDED)
        return HttpResponse{status};
    if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED)
        return std::unexpected(
            HttpFailure{curl_easy_strerror(CURLE_FILESIZE_EXCEEDED), success, true});
    // Passing success along lets the caller tell a body that broke off after a 2xx status from an
    // endpoint that gave no such answer. The error buffer can stay empty, and then the general
    // text for the code is used.
    if (rc != CURLE_OK)
        return std::unexpected(
            HttpFailure{message[0] ? message.data() : curl_easy_strerror(rc), success});
    // A refused status without a body never reaches on_body, so it is settled here.
    if (refuse_status && !success) return HttpResponse{status};
    // The last piece is shorter than a chunk and goes out only after the transfer has succeeded. A
    // body that is an exact multiple of the chunk size leaves nothing here.
    if (!t.pending.empty()) {
        try {
            sink(t.pending, t.total);
        } catch (...) {
            // As in on_body: the last chunk could not be kept.
            return std::unexpected(
                HttpFailure{curl_easy_strerror(CURLE_FILESIZE_EXCEEDED), success, true});
        }
    }
    return HttpResponse{status};
}

std::expected<WebAddress, std::string> parse_with_curl(std::string_view text) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url) return std::unexpected(std::string("out of memory"));
    const std::string owned(text);
    // c_str() would end at an embedded NUL, and only the front of the address would be parsed.
    if (owned.find('\0') != std::string::npos || owned.empty())
        return std::unexpected(std::string("relative URL without a base"));
    // The flag also accepts schemes libcurl cannot transfer; which ones may be fetched is decided
    // by the protocols option.
    const auto rc = curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (rc != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(rc)));
    WebAddress out;
    // A part the address lacks comes back as an empty string. The text belongs to libcurl and must
    // be released with curl_free.
    auto part = [&](CURLUPart which) {
        char* value = nullptr;
        std::string got;
        if (curl_url_get(url.get(), which, &value, 0) == CURLUE_OK && value) got = value;
        curl_free(value);
        return got;
    };
    out.text = part(CURLUPART_URL);
    out.scheme = part(CURLUPART_SCHEME);
    out.host = part(CURLUPART_HOST);
    return out;
}

}  // namespace

std::optional<uint64_t> parse_content_length(std::string_view value) {
    for (char c : value)
        if ((c < 0x20 || c > 0x7e) && c != '\t') return std::nullopt;
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    uint64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so n cannot wrap. For n = 1844674407370955161 a further digit
        // 5 gives exactly UINT64_MAX and passes, while 6 is refused.
        if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

CurlHttpClient::CurlHttpClient() {
    // Once per process, on the first client: in a libcurl with CURL_VERSION_THREADSAFE the
    // global set-up is safe beside other threads, so it need not run before any thread exists.
    static std::once_flag once;
    std::call_once(once, [] { (void)curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::expected<void, std::string> CurlHttpClient::ready() const { return {}; }

std::expected<HttpResponse, HttpFailure> CurlHttpClient::fetch(const HttpOptions& options,
                                                               const ChunkSink& sink,
                                                               bool refuse_status) const {
    try {
        return fetch_with_curl(options, sink, refuse_status);
    } catch (...) {
        // Only allocations throw here; nothing crosses the module's boundary.
        return std::unexpected(HttpFailure{"failed to set up the HTTP client"});
    }
}

std::expected<WebAddress, std::string> CurlHttpClient::parse_web_address(
    std::string_view text) const {
    try {
        return parse_with_curl(text);
    } catch (...) {
        return std::unexpected(std::string("out of memory"));
    }
}

}  // namespace kelpmoor_lib::updater
