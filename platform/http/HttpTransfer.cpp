#include "platform/http/HttpTransfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/http/URLError.h"

namespace platform {

static_assert(std::is_same_v<curl_off_t, int64_t>, "the seek callback is declared with int64_t");

namespace {

bool isTokenChar(unsigned char c)
{
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// A value that would end the header line early (and start a forged one) cannot be sent.
bool isSendableValue(std::string_view value)
{
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

HttpVersion versionFromCurl(long version)
{
    switch (version) {
    case CURL_HTTP_VERSION_1_0: return HttpVersion::Http10;
    case CURL_HTTP_VERSION_1_1: return HttpVersion::Http11;
    case CURL_HTTP_VERSION_2_0: return HttpVersion::Http2;
    case CURL_HTTP_VERSION_3: return HttpVersion::Http3;
    default: return HttpVersion::Unknown;
    }
}

int64_t wallNanosecondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

HttpTransfer::HttpTransfer(uint64_t id, HttpRequest request, const HttpClientOptions& options, Finish finish)
    : id_(id),
      request_(std::move(request)),
      options_(options),
      finish_(std::move(finish)),
      idleTimeout_(request_.timeout.value_or(options.idleTimeout))
{
}

HttpTransfer::~HttpTransfer()
{
    if (handle_)
        curl_easy_cleanup(handle_);
    curl_slist_free_all(headerList_);
}

std::optional<Error> HttpTransfer::validate(const HttpRequest& request)
{
    CURLU* url = curl_url();
    if (!url)
        return URLError::make(URLError::Unknown);
    char* scheme = nullptr;
    char* host = nullptr;
    CURLUcode parsed = curl_url_set(url, CURLUPART_URL, request.url.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (parsed == CURLUE_OK)
        curl_url_get(url, CURLUPART_SCHEME, &scheme, 0);
    std::string schemeText = scheme ? scheme : "";
    bool hasHost = parsed == CURLUE_OK && curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(url);

    if (parsed != CURLUE_OK)
        return URLError::make(URLError::BadURL);
    if (schemeText != "http" && schemeText != "https")
        return URLError::make(URLError::UnsupportedURL);
    if (!hasHost)
        return URLError::make(URLError::BadURL);
    if (!isToken(request.method))
        return URLError::make(URLError::Unknown, "The request method is not valid.");
    for (const auto& [name, value] : request.headers.fields())
        if (!isToken(name) || !isSendableValue(value))
            return URLError::make(URLError::Unknown, "The request has a header field that cannot be sent.");
    return std::nullopt;
}

bool HttpTransfer::start(Error* error)
{
    startTime_ = Clock::now();
    startWallNanoseconds_ = wallNanosecondsNow();
    touch();
    handle_ = curl_easy_init();
    if (!handle_ || !configure() || !setHeaders()) {
        assignError(error, URLError::fromCurl(CURLE_FAILED_INIT, errorBuffer_));
        return false;
    }
    return true;
}

bool HttpTransfer::configure()
{
    bool ok = curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_) == CURLE_OK;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(handle_, option, value) == CURLE_OK; };

    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_URL, request_.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty())
        set(CURLOPT_CAINFO, options_.caFile.c_str());
    set(CURLOPT_CONNECTTIMEOUT_MS, long(request_.timeout.value_or(options_.connectTimeout).count()));
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));

    if (request_.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (request_.method == "GET" && !request_.body) {
        set(CURLOPT_HTTPGET, 1L);
    } else {
        set(CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
    if (request_.body && request_.method != "HEAD") {
        // An upload read from our buffer (rather than POSTFIELDS) adds no form Content-Type of its
        // own and lets libcurl rewind when it resends on a fresh connection.
        set(CURLOPT_UPLOAD, 1L);
        set(CURLOPT_INFILESIZE_LARGE, curl_off_t(request_.body->size()));
        set(CURLOPT_READFUNCTION, &HttpTransfer::onRead);
        set(CURLOPT_READDATA, static_cast<void*>(this));
        set(CURLOPT_SEEKFUNCTION, &HttpTransfer::onSeek);
        set(CURLOPT_SEEKDATA, static_cast<void*>(this));
    }
    return ok;
}

bool HttpTransfer::setHeaders()
{
    auto append = [&](const std::string& line) {
        curl_slist* extended = curl_slist_append(headerList_, line.c_str());
        if (extended)
            headerList_ = extended;
        return extended != nullptr;
    };
    for (const auto& [name, value] : request_.headers.fields()) {
        if (HttpHeaders::sameName(name, "Expect"))
            continue;
        // libcurl reads "Name:" as "drop this header" and "Name;" as "send it empty".
        if (!append(value.empty() ? name + ";" : name + ": " + value))
            return false;
    }
    // An empty Expect keeps libcurl from asking for "100 Continue" and waiting before it sends a body.
    if (!append("Expect:"))
        return false;
    return curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headerList_) == CURLE_OK;
}

size_t HttpTransfer::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    size_t bytes = size * count;
    try {
        transfer.touch();
        if (!transfer.admit(bytes))
            return 0;
        if (!transfer.tlsSeen_)
            transfer.readTlsSession();
        transfer.takeHeaderLine(std::string_view(data, bytes));
        return bytes;
    } catch (...) {
        return 0;
    }
}

size_t HttpTransfer::onBody(char* data, size_t size, size_t count, void* self)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    size_t bytes = size * count;
    try {
        transfer.touch();
        if (!transfer.admit(bytes))
            return 0;
        auto first = reinterpret_cast<const uint8_t*>(data);
        transfer.responseBody_.insert(transfer.responseBody_.end(), first, first + bytes);
        return bytes;
    } catch (...) {
        return 0;
    }
}

size_t HttpTransfer::onRead(char* buffer, size_t size, size_t count, void* self)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    const Bytes& body = *transfer.request_.body;
    size_t length = std::min(size * count, body.size() - transfer.bodyOffset_);
    std::memcpy(buffer, body.data() + transfer.bodyOffset_, length);
    transfer.bodyOffset_ += length;
    transfer.touch();
    if (transfer.bodyOffset_ == body.size() && !transfer.requestBodyEndMicros_ && !body.empty())
        transfer.requestBodyEndMicros_ = transfer.microsSinceStart();
    return length;
}

int HttpTransfer::onSeek(void* self, int64_t offset, int origin)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    if (origin != SEEK_SET || offset < 0 || size_t(offset) > transfer.request_.body->size())
        return CURL_SEEKFUNC_FAIL;
    transfer.bodyOffset_ = size_t(offset);
    transfer.requestBodyEndMicros_.reset();
    return CURL_SEEKFUNC_OK;
}

void HttpTransfer::takeHeaderLine(std::string_view line)
{
    if (line.starts_with("HTTP/")) {
        // A new status line: the fields so far belonged to an interim (1xx) answer.
        responseHeaders_.clear();
        return;
    }
    if (trimmed(line).empty())
        return;
    if ((line.front() == ' ' || line.front() == '\t') && !responseHeaders_.empty()) {
        responseHeaders_.back().second += " " + std::string(trimmed(line));
        return;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    responseHeaders_.emplace_back(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
}

// The SSL object is only valid while the transfer runs, so the negotiated version and cipher are
// read as soon as the first answer line shows the handshake is done.
void HttpTransfer::readTlsSession()
{
    tlsSeen_ = true;
    curl_tlssessioninfo* info = nullptr;
    if (curl_easy_getinfo(handle_, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || !info)
        return;
    if (info->backend != CURLSSLBACKEND_OPENSSL || !info->internals)
        return;
    auto* ssl = static_cast<SSL*>(info->internals);
    tlsProtocolVersion_ = uint16_t(SSL_version(ssl));
    if (const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl))
        tlsCipherSuite_ = uint16_t(SSL_CIPHER_get_protocol_id(cipher));
}

bool HttpTransfer::admit(size_t bytes)
{
    responseBytes_ += bytes;
    if (responseBytes_ > options_.maxResponseBytes) {
        tooLarge_ = true;
        return false;
    }
    return true;
}

int64_t HttpTransfer::microsSinceStart() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - startTime_).count();
}

void HttpTransfer::finishWithCurlCode(int code)
{
    HttpResult result;
    if (code == CURLE_OK) {
        HttpResponse response;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response.statusCode);
        long version = 0;
        curl_easy_getinfo(handle_, CURLINFO_HTTP_VERSION, &version);
        response.version = versionFromCurl(version);
        response.headers = HttpHeaders(std::move(responseHeaders_));
        response.body = std::move(responseBody_);
        result.response = std::move(response);
    } else if (code == CURLE_WRITE_ERROR && tooLarge_) {
        Error error = URLError::make(URLError::DataLengthExceedsMaximum);
        error.setUnderlyingError(Error(URLError::kCurlDomain, code, curl_easy_strerror(CURLcode(code))));
        result.error = std::move(error);
    } else {
        result.error = URLError::fromCurl(code, errorBuffer_);
    }
    result.metrics = collectMetrics();
    deliver(std::move(result));
}

void HttpTransfer::finishWithError(Error error)
{
    HttpResult result;
    result.error = std::move(error);
    result.metrics = collectMetrics();
    deliver(std::move(result));
}

HttpTransferMetrics HttpTransfer::collectMetrics() const
{
    HttpTransferMetrics metrics;
    metrics.startWallNanoseconds = startWallNanoseconds_;
    metrics.requestBodyEndMicros = requestBodyEndMicros_;
    metrics.tlsProtocolVersion = tlsProtocolVersion_;
    metrics.tlsCipherSuite = tlsCipherSuite_;
    if (!handle_)
        return metrics;

    auto offset = [&](CURLINFO info) {
        curl_off_t value = 0;
        curl_easy_getinfo(handle_, info, &value);
        return int64_t(value);
    };
    auto number = [&](CURLINFO info) {
        long value = 0;
        curl_easy_getinfo(handle_, info, &value);
        return value;
    };
    auto text = [&](CURLINFO info) {
        char* value = nullptr;
        curl_easy_getinfo(handle_, info, &value);
        return std::string(value ? value : "");
    };
    metrics.nameLookupMicros = offset(CURLINFO_NAMELOOKUP_TIME_T);
    metrics.connectMicros = offset(CURLINFO_CONNECT_TIME_T);
    metrics.tlsHandshakeEndMicros = offset(CURLINFO_APPCONNECT_TIME_T);
    metrics.preTransferMicros = offset(CURLINFO_PRETRANSFER_TIME_T);
    metrics.startTransferMicros = offset(CURLINFO_STARTTRANSFER_TIME_T);
    metrics.totalMicros = offset(CURLINFO_TOTAL_TIME_T);
    metrics.connectsOpened = number(CURLINFO_NUM_CONNECTS);
    metrics.requestHeaderBytes = number(CURLINFO_REQUEST_SIZE);
    metrics.requestBodyBytes = offset(CURLINFO_SIZE_UPLOAD_T);
    metrics.responseHeaderBytes = number(CURLINFO_HEADER_SIZE);
    metrics.responseBodyBytes = offset(CURLINFO_SIZE_DOWNLOAD_T);
    metrics.expectedContentLength = offset(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
    metrics.remoteAddress = text(CURLINFO_PRIMARY_IP);
    metrics.remotePort = number(CURLINFO_PRIMARY_PORT);
    metrics.localAddress = text(CURLINFO_LOCAL_IP);
    metrics.localPort = number(CURLINFO_LOCAL_PORT);
    return metrics;
}

void HttpTransfer::deliver(HttpResult result)
{
    if (finished_)
        return;
    finished_ = true;
    try {
        finish_(std::move(result));
    } catch (...) {
        // The finish only hands the result to a queue; nothing of it may escape onto the engine thread.
    }
}

}  // namespace platform
