#include "platform/http/HttpTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/http/CurlTransferInfo.h"
#include "platform/http/URLError.h"

namespace zentari::platform {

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

// Large enough that a fast download is not handed over in many small pieces.
constexpr long kReceiveBufferBytes = 64 * 1024;

long curlTlsVersionRange(uint16_t maxTlsVersion)
{
    switch (maxTlsVersion) {
    case 0x0301: return long(CURL_SSLVERSION_DEFAULT) | long(CURL_SSLVERSION_MAX_TLSv1_0);
    case 0x0302: return long(CURL_SSLVERSION_DEFAULT) | long(CURL_SSLVERSION_MAX_TLSv1_1);
    case 0x0303: return long(CURL_SSLVERSION_DEFAULT) | long(CURL_SSLVERSION_MAX_TLSv1_2);
    default: return CURL_SSLVERSION_DEFAULT;
    }
}

int64_t wallNanosecondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

HttpTransfer::HttpTransfer(uint64_t id, HttpRequest request, const HttpClientOptions& options, Finish finish,
                           std::shared_ptr<HttpTransferStream> stream)
    : id_(id),
      request_(std::move(request)),
      options_(options),
      finish_(std::move(finish)),
      stream_(std::move(stream)),
      connectTimeout_(request_.timeout.value_or(options.connectTimeout)),
      idleTimeout_(request_.idleTimeout.value_or(request_.timeout.value_or(options.idleTimeout))),
      head_(request_.url)
{
    if (request_.body && request_.method != "HEAD")
        bodySize_ = request_.body->size();
}

HttpTransfer::~HttpTransfer()
{
    if (handle_)
        curl_easy_cleanup(handle_);
    curl_slist_free_all(headerList_);
    curl_slist_free_all(resolveList_);
    if (bodyFd_ >= 0)
        ::close(bodyFd_);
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
    if (request_.bodyFile && request_.method != "HEAD" && !openBodyFile(error))
        return false;
    handle_ = curl_easy_init();
    if (!handle_ || !configure() || !setHeaders()) {
        assignError(error, URLError::fromCurl(CURLE_FAILED_INIT, errorBuffer_));
        return false;
    }
    return true;
}

bool HttpTransfer::openBodyFile(Error* error)
{
    bodyFd_ = ::open(request_.bodyFile->c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (bodyFd_ >= 0 && fstat(bodyFd_, &status) == 0 && S_ISREG(status.st_mode)) {
        bodySize_ = uint64_t(status.st_size);
        return true;
    }
    int failure = bodyFd_ < 0 ? errno : EISDIR;
    Error problem = failure == ENOENT || failure == ENOTDIR ? URLError::make(URLError::FileDoesNotExist)
                                                            : URLError::make(URLError::Unknown, "The body file cannot be read.");
    problem.setUnderlyingError(Error::posix(failure));
    assignError(error, std::move(problem));
    return false;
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
    set(CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeout_.count()));
    for (const std::string& entry : options_.resolve)
        if (curl_slist* extended = curl_slist_append(resolveList_, entry.c_str()))
            resolveList_ = extended;
    if (resolveList_)
        set(CURLOPT_RESOLVE, resolveList_);
    if (options_.maxTlsVersion)
        set(CURLOPT_SSLVERSION, curlTlsVersionRange(options_.maxTlsVersion));
    if (options_.decodesContent)
        set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (request_.deadline)
        set(CURLOPT_TIMEOUT_MS, long(request_.deadline->count()));
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));

    if (request_.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (request_.method == "GET" && !hasBody()) {
        set(CURLOPT_HTTPGET, 1L);
    } else {
        set(CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
    if (hasBody()) {
        // An upload read from our buffer or file (rather than POSTFIELDS) adds no form Content-Type
        // of its own and lets libcurl rewind when it resends on a fresh connection.
        set(CURLOPT_UPLOAD, 1L);
        set(CURLOPT_INFILESIZE_LARGE, curl_off_t(*bodySize_));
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
        if (transfer.head_.take(std::string_view(data, bytes)) && transfer.stream_)
            transfer.stream_->response(transfer.head_.response());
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
        auto first = reinterpret_cast<const uint8_t*>(data);
        if (transfer.stream_) {
            if (transfer.suspended_)
                return CURL_WRITEFUNC_PAUSE;
            if (!transfer.stream_->body(first, bytes)) {
                transfer.declinedByStream_ = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            return bytes;
        }
        if (!transfer.admit(bytes))
            return 0;
        transfer.responseBody_.insert(transfer.responseBody_.end(), first, first + bytes);
        return bytes;
    } catch (...) {
        return 0;
    }
}

size_t HttpTransfer::onRead(char* buffer, size_t size, size_t count, void* self)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    size_t wanted = size_t(std::min<uint64_t>(size * count, *transfer.bodySize_ - transfer.bodyOffset_));
    size_t length = transfer.readBody(buffer, wanted);
    if (length == size_t(-1))
        return CURL_READFUNC_ABORT;
    transfer.bodyOffset_ += length;
    transfer.touch();
    if (transfer.bodyOffset_ == *transfer.bodySize_ && !transfer.requestBodyEndMicros_ && *transfer.bodySize_ > 0)
        transfer.requestBodyEndMicros_ = transfer.microsSinceStart();
    return length;
}

size_t HttpTransfer::readBody(char* buffer, size_t length)
{
    if (bodyFd_ < 0) {
        std::memcpy(buffer, request_.body->data() + bodyOffset_, length);
        return length;
    }
    ssize_t got = pread(bodyFd_, buffer, length, off_t(bodyOffset_));
    // A file that shrank while it was sent cannot give the length that was announced.
    return got <= 0 && length > 0 ? size_t(-1) : size_t(got);
}

int HttpTransfer::onSeek(void* self, int64_t offset, int origin)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    if (origin != SEEK_SET || offset < 0 || uint64_t(offset) > *transfer.bodySize_)
        return CURL_SEEKFUNC_FAIL;
    transfer.bodyOffset_ = uint64_t(offset);
    transfer.requestBodyEndMicros_.reset();
    return CURL_SEEKFUNC_OK;
}

void HttpTransfer::suspend()
{
    suspended_ = true;
    curl_easy_pause(handle_, CURLPAUSE_ALL);
}

void HttpTransfer::resume()
{
    suspended_ = false;
    continueReceiving();
}

void HttpTransfer::continueReceiving()
{
    if (suspended_)
        return;
    declinedByStream_ = false;
    // Idle time starts afresh: time spent paused was the consumer's, not the server's.
    touch();
    // Unpausing hands the held body to the stream at once, from inside this call.
    curl_easy_pause(handle_, CURLPAUSE_CONT);
}

// The SSL object is only valid while the transfer runs, so the negotiated version and cipher are
// read as soon as the first answer line shows the handshake is done.
void HttpTransfer::readTlsSession()
{
    tlsSeen_ = true;
    tlsSession_ = CurlTransferInfo::tlsSession(handle_);
}

bool HttpTransfer::admit(size_t bytes)
{
    responseBytes_ += bytes;
    if (responseBytes_ > request_.maxResponseBytes.value_or(options_.maxResponseBytes)) {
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
        HttpResponse response = head_.response();
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response.statusCode);
        long version = 0;
        curl_easy_getinfo(handle_, CURLINFO_HTTP_VERSION, &version);
        response.version = CurlTransferInfo::versionFromCurl(version);
        response.body = std::move(responseBody_);
        result.response = std::move(response);
    } else if (code == CURLE_WRITE_ERROR && tooLarge_) {
        Error error = URLError::make(URLError::DataLengthExceedsMaximum);
        error.setUnderlyingError(Error(URLError::kCurlDomain, code, curl_easy_strerror(CURLcode(code))));
        result.error = std::move(error);
    } else if (code == CURLE_PEER_FAILED_VERIFICATION && options_.reportsUntrustedCertificate) {
        result.error = URLError::fromCurl(URLError::ServerCertificateUntrusted, code, errorBuffer_);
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
    HttpTransferMetrics metrics = handle_ ? CurlTransferInfo::metrics(handle_) : HttpTransferMetrics{};
    metrics.startWallNanoseconds = startWallNanoseconds_;
    metrics.requestBodyEndMicros = requestBodyEndMicros_;
    metrics.tlsProtocolVersion = tlsSession_.protocolVersion;
    metrics.tlsCipherSuite = tlsSession_.cipherSuite;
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

}  // namespace zentari::platform
