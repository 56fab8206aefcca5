#include "Monitors/HTTP/Curl/ZTCurlExchange.h"

#include <time.h>

#include <charconv>

#include "Monitors/HTTP/Curl/ZTCurlHeaderLines.h"
#include "Monitors/HTTP/Model/ZTHTTPTaskMetrics.h"
#include "platform/http/CurlTransferInfo.h"
#include "platform/http/URLError.h"
#include "Monitors/HTTP/ZTHTTPRequestID.h"

namespace {

int64_t wallNanosecondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t microsBetween(ZTCurlExchange::Clock::time_point from, ZTCurlExchange::Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

std::string textInfo(CURL* handle, CURLINFO info)
{
    char* value = nullptr;
    curl_easy_getinfo(handle, info, &value);
    return value ? value : "";
}

std::optional<uint64_t> lengthField(const zentari::platform::HttpHeaders& headers)
{
    std::optional<std::string> value = headers.value("Content-Length");
    uint64_t length = 0;
    if (!value || std::from_chars(value->data(), value->data() + value->size(), length).ec != std::errc())
        return std::nullopt;
    return length;
}

bool isChunked(const zentari::platform::HttpHeaders& headers)
{
    std::optional<std::string> value = headers.value("Transfer-Encoding");
    return value && value->find("chunked") != std::string::npos;
}

}  // namespace

struct ZTCurlExchange::Hop {
    std::string id;
    zentari::platform::HttpRequest request;
    bool requestLineSeen = false;
    bool headComplete = false;
    bool requestRecorded = false;
    std::optional<uint64_t> declaredBodyLength;
    bool chunked = false;
    bool readUsed = false;
    bool readFinished = false;
    ZTCurlCapturedBody readBody;
    ZTCurlCapturedBody sentBody;

    std::optional<zentari::platform::HttpResponse> response;
    std::vector<std::pair<std::string, std::string>> answerFields;
    bool interim = false;
    bool fieldsOpen = false;
    ZTCurlCapturedBody receivedBody;

    Clock::time_point start;
    int64_t startWallNanoseconds = 0;
    std::optional<Clock::time_point> firstAnswer;
    zentari::platform::HttpTransferMetrics observed;
};

ZTCurlExchange::ZTCurlExchange(CURL* handle, std::shared_ptr<const ZTCurlHostOptions> hostOptions,
                               std::shared_ptr<ZTNetworkRecorder> recorder)
    : handle_(handle), hostOptions_(std::move(hostOptions)), recorder_(std::move(recorder))
{
}

ZTCurlExchange::~ZTCurlExchange() = default;

bool ZTCurlExchange::install()
{
    readReplaced_ = hostOptions_->readFunction != nullptr;
    // Without a header callback of its own, a host that names header data gets the header lines
    // through its write callback, which is the exchange's now; the exchange passes them on.
    headerReplaced_ = !hostOptions_->headerFunction && hostOptions_->headerData;
    bool ok = curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &ZTCurlExchange::onWrite) == CURLE_OK &&
              curl_easy_setopt(handle_, CURLOPT_WRITEDATA, static_cast<void*>(this)) == CURLE_OK &&
              curl_easy_setopt(handle_, CURLOPT_DEBUGFUNCTION, &ZTCurlExchange::onDebug) == CURLE_OK &&
              curl_easy_setopt(handle_, CURLOPT_DEBUGDATA, static_cast<void*>(this)) == CURLE_OK &&
              curl_easy_setopt(handle_, CURLOPT_VERBOSE, 1L) == CURLE_OK;
    if (ok && readReplaced_)
        ok = curl_easy_setopt(handle_, CURLOPT_READFUNCTION, &ZTCurlExchange::onRead) == CURLE_OK &&
             curl_easy_setopt(handle_, CURLOPT_READDATA, static_cast<void*>(this)) == CURLE_OK;
    if (ok && headerReplaced_)
        ok = curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &ZTCurlExchange::onHeaderThroughWrite) == CURLE_OK &&
             curl_easy_setopt(handle_, CURLOPT_HEADERDATA, static_cast<void*>(this)) == CURLE_OK;
    if (!ok)
        restore();
    return ok;
}

void ZTCurlExchange::restoreOn(CURL* handle) const
{
    const ZTCurlHostOptions& host = *hostOptions_;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, host.writeFunction);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, host.writeData);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, host.debugFunction);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, host.debugData);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, host.verbose);
    if (readReplaced_) {
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, host.readFunction);
        curl_easy_setopt(handle, CURLOPT_READDATA, host.readData);
    }
    if (headerReplaced_) {
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, host.headerFunction);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, host.headerData);
    }
}

bool ZTCurlExchange::replaces(CURLoption option) const
{
    switch (option) {
    case CURLOPT_WRITEFUNCTION:
    case CURLOPT_WRITEDATA:
    case CURLOPT_DEBUGFUNCTION:
    case CURLOPT_DEBUGDATA:
    case CURLOPT_VERBOSE: return true;
    case CURLOPT_READFUNCTION:
    case CURLOPT_READDATA: return readReplaced_;
    case CURLOPT_HEADERFUNCTION:
    case CURLOPT_HEADERDATA: return headerReplaced_;
    default: return false;
    }
}

size_t ZTCurlExchange::onWrite(char* data, size_t size, size_t count, void* context)
{
    auto* exchange = static_cast<ZTCurlExchange*>(context);
    const ZTCurlHostOptions& host = *exchange->hostOptions_;
    size_t accepted = host.writeFunction ? host.writeFunction(data, size, count, host.writeData)
                                         : std::fwrite(data, size, count, static_cast<FILE*>(host.writeData));
    exchange->received(data, size * count, accepted);
    return accepted;
}

size_t ZTCurlExchange::onHeaderThroughWrite(char* data, size_t size, size_t count, void* context)
{
    const ZTCurlHostOptions& host = *static_cast<ZTCurlExchange*>(context)->hostOptions_;
    return host.writeFunction ? host.writeFunction(data, size, count, host.headerData)
                              : std::fwrite(data, size, count, static_cast<FILE*>(host.headerData));
}

size_t ZTCurlExchange::onRead(char* buffer, size_t size, size_t count, void* context)
{
    auto* exchange = static_cast<ZTCurlExchange*>(context);
    const ZTCurlHostOptions& host = *exchange->hostOptions_;
    size_t result = host.readFunction ? host.readFunction(buffer, size, count, host.readData)
                                      : std::fread(buffer, size, count, static_cast<FILE*>(host.readData));
    exchange->supplied(buffer, size * count, result);
    return result;
}

int ZTCurlExchange::onDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* context)
{
    auto* exchange = static_cast<ZTCurlExchange*>(context);
    exchange->observe(type, std::string_view(data, size));
    return exchange->passDebugToHost(handle, type, data, size);
}

// What libcurl itself does with debug information: nothing unless the host asked for verbose
// output; then the host's debug callback, or the texts and header lines on the host's error stream.
int ZTCurlExchange::passDebugToHost(CURL* handle, curl_infotype type, char* data, size_t size) const
{
    const ZTCurlHostOptions& host = *hostOptions_;
    if (!host.verbose)
        return 0;
    if (host.debugFunction)
        return host.debugFunction(handle, type, data, size, host.debugData);
    static const char prefixes[][3] = {"* ", "< ", "> "};
    if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT) {
        std::fwrite(prefixes[type], 2, 1, host.errorStream);
        std::fwrite(data, size, 1, host.errorStream);
    }
    return 0;
}

void ZTCurlExchange::observe(curl_infotype type, std::string_view data) noexcept
{
    try {
        switch (type) {
        case CURLINFO_HEADER_OUT: onRequestHead(data); break;
        case CURLINFO_DATA_OUT: onRequestBody(data); break;
        case CURLINFO_HEADER_IN: onAnswerHead(data); break;
        case CURLINFO_DATA_IN: onAnswerBody(data); break;
        default: break;
        }
    } catch (...) {
        // The recorder and the allocation are all that can fail; the host's transfer goes on.
    }
}

void ZTCurlExchange::received(const char* data, size_t length, size_t accepted) noexcept
{
    // A paused write comes again; a short one ends the transfer with what was taken.
    if (!hop_ || accepted == CURL_WRITEFUNC_PAUSE || accepted > length)
        return;
    hop_->receivedBody.append(data, accepted);
}

void ZTCurlExchange::supplied(const char* data, size_t length, size_t result) noexcept
{
    if (result == CURL_READFUNC_ABORT || result == CURL_READFUNC_PAUSE || result > length)
        return;
    try {
        Hop& hop = hop_ ? *hop_ : beginHop();
        hop.readUsed = true;
        if (result == 0) {
            hop.readFinished = true;
            if (hop.headComplete)
                recordRequest(hop);
            return;
        }
        hop.readBody.append(data, result);
    } catch (...) {
    }
}

ZTCurlExchange::Hop& ZTCurlExchange::beginHop()
{
    hop_ = std::make_unique<Hop>();
    ++hopsBegun_;
    hop_->id = ZTHTTPRequestID::next();
    hop_->start = Clock::now();
    hop_->startWallNanoseconds = wallNanosecondsNow();
    hop_->request.url = textInfo(handle_, CURLINFO_EFFECTIVE_URL);
    std::string method = textInfo(handle_, CURLINFO_EFFECTIVE_METHOD);
    if (!method.empty())
        hop_->request.method = method;
    return *hop_;
}

void ZTCurlExchange::onRequestHead(std::string_view block)
{
    std::vector<std::string_view> lines = ZTCurlHeaderLines::lines(block);
    if (hop_ && !hop_->headComplete) {
        hop_->observed.requestHeaderBytes += int64_t(block.size());
        takeHeadLines(*hop_, lines);
        return;
    }
    if (lines.empty())
        return;
    if (lines.front().starts_with("CONNECT ")) {
        tunnelAnswerPending_ = true;
        return;
    }
    // A request after an answer: the answered hop is over (a redirect, an authentication round).
    if (hop_ && hop_->response)
        concludeHop(std::nullopt, false);
    if (hop_ && hop_->requestRecorded) {
        // Sent again on a fresh connection; it is the same exchange.
        hop_->observed.requestHeaderBytes += int64_t(block.size());
        return;
    }
    Hop& hop = beginHop();
    hop.observed.requestHeaderBytes = int64_t(block.size());
    takeHeadLines(hop, lines);
}

void ZTCurlExchange::takeHeadLines(Hop& hop, const std::vector<std::string_view>& lines)
{
    std::vector<zentari::platform::HttpHeaders::Field> fields = hop.request.headers.fields();
    for (std::string_view line : lines) {
        if (hop.headComplete)
            break;
        if (!hop.requestLineSeen) {
            hop.requestLineSeen = true;
            continue;
        }
        if (line.empty()) {
            hop.headComplete = true;
        } else if (ZTCurlHeaderLines::isContinuation(line) && !fields.empty()) {
            fields.back().second += " " + std::string(ZTCurlHeaderLines::trimmed(line));
        } else if (auto field = ZTCurlHeaderLines::field(line)) {
            fields.push_back(std::move(*field));
        }
    }
    hop.request.headers = zentari::platform::HttpHeaders(std::move(fields));
    if (!hop.headComplete)
        return;
    hop.declaredBodyLength = lengthField(hop.request.headers);
    hop.chunked = isChunked(hop.request.headers);
    requestReadyIfComplete(hop);
}

void ZTCurlExchange::requestReadyIfComplete(Hop& hop)
{
    bool bodyExpected = hop.chunked || hop.declaredBodyLength.value_or(0) > 0;
    bool bodyComplete = hop.readFinished ||
                        (hop.declaredBodyLength && uint64_t(hop.observed.requestBodyBytes) >= *hop.declaredBodyLength);
    if (!bodyExpected || bodyComplete)
        recordRequest(hop);
}

void ZTCurlExchange::onRequestBody(std::string_view data)
{
    if (!hop_ || tunnelAnswerPending_)
        return;
    Hop& hop = *hop_;
    hop.observed.requestBodyBytes += int64_t(data.size());
    if (hop.requestRecorded)
        return;
    // Bytes the host's read callback supplied are kept from there, free of any chunk framing.
    if (!hop.readUsed)
        hop.sentBody.append(data.data(), data.size());
    if (hop.headComplete)
        requestReadyIfComplete(hop);
}

void ZTCurlExchange::onAnswerHead(std::string_view block)
{
    std::vector<std::string_view> lines = ZTCurlHeaderLines::lines(block);
    if (tunnelAnswerPending_) {
        // The proxy's answer to CONNECT belongs to no exchange.
        for (std::string_view line : lines)
            if (line.empty())
                tunnelAnswerPending_ = false;
        return;
    }
    if (!hop_)
        return;
    Hop& hop = *hop_;
    hop.observed.responseHeaderBytes += int64_t(block.size());
    if (!hop.firstAnswer) {
        // The connection and its TLS session are this hop's only while its answer arrives.
        hop.firstAnswer = Clock::now();
        zentari::platform::CurlTransferInfo::readAddresses(handle_, hop.observed);
        zentari::platform::CurlTransferInfo::TlsSession tls = zentari::platform::CurlTransferInfo::tlsSession(handle_);
        hop.observed.tlsProtocolVersion = tls.protocolVersion;
        hop.observed.tlsCipherSuite = tls.cipherSuite;
    }
    for (std::string_view line : lines)
        takeAnswerLine(hop, line);
}

void ZTCurlExchange::takeAnswerLine(Hop& hop, std::string_view line)
{
    if (auto status = ZTCurlHeaderLines::statusLine(line)) {
        hop.interim = status->statusCode < 200;
        if (hop.interim)
            return;
        recordRequest(hop);
        hop.response.emplace();
        hop.response->statusCode = status->statusCode;
        hop.response->version = status->version;
        hop.answerFields.clear();
        hop.fieldsOpen = true;
        return;
    }
    if (line.empty()) {
        hop.interim = false;
        hop.fieldsOpen = false;
        return;
    }
    if (hop.interim || !hop.fieldsOpen)
        return;
    if (ZTCurlHeaderLines::isContinuation(line) && !hop.answerFields.empty())
        hop.answerFields.back().second += " " + std::string(ZTCurlHeaderLines::trimmed(line));
    else if (auto field = ZTCurlHeaderLines::field(line))
        hop.answerFields.push_back(std::move(*field));
}

void ZTCurlExchange::onAnswerBody(std::string_view data)
{
    if (hop_ && !tunnelAnswerPending_)
        hop_->observed.responseBodyBytes += int64_t(data.size());
}

void ZTCurlExchange::recordRequest(Hop& hop)
{
    if (hop.requestRecorded)
        return;
    hop.requestRecorded = true;
    if (hop.readUsed)
        hop.request.body = hop.readBody.take();
    else if (!hop.sentBody.isEmpty())
        hop.request.body = hop.sentBody.take();
    hop.readBody.clear();
    hop.sentBody.clear();
    recorder_->recordRequestWillBeSentWithRequestID(hop.id, hop.request, std::nullopt);
}

// Only a transfer of one request has libcurl's own timings for it; each hop of a longer one is
// timed from what the debug callback showed of it.
zentari::platform::HttpTransferMetrics ZTCurlExchange::metricsOf(const Hop& hop, bool transferEnded) const
{
    if (transferEnded && hopsBegun_ == 1) {
        zentari::platform::HttpTransferMetrics metrics = zentari::platform::CurlTransferInfo::metrics(handle_);
        metrics.startWallNanoseconds = hop.startWallNanoseconds;
        metrics.tlsProtocolVersion = hop.observed.tlsProtocolVersion;
        metrics.tlsCipherSuite = hop.observed.tlsCipherSuite;
        return metrics;
    }
    zentari::platform::HttpTransferMetrics metrics = hop.observed;
    Clock::time_point end = Clock::now();
    metrics.startWallNanoseconds = hop.startWallNanoseconds;
    metrics.connectsOpened = 0;
    metrics.startTransferMicros = hop.firstAnswer ? microsBetween(hop.start, *hop.firstAnswer) : 0;
    metrics.totalMicros = microsBetween(hop.start, end);
    return metrics;
}

void ZTCurlExchange::concludeHop(const std::optional<zentari::platform::Error>& error, bool transferEnded)
{
    Hop& hop = *hop_;
    recordRequest(hop);
    zentari::platform::HttpVersion version = hop.response ? hop.response->version : zentari::platform::HttpVersion::Unknown;
    recorder_->recordMetrics(ZTHTTPTaskMetrics{{ZTHTTPTransactionMetrics(metricsOf(hop, transferEnded), version)}}, hop.id);
    if (error) {
        recorder_->recordLoadingFailedWithRequestID(hop.id, *error);
    } else {
        if (hop.response) {
            hop.response->headers = zentari::platform::HttpHeaders(std::move(hop.answerFields));
            recorder_->recordResponseReceivedWithRequestID(hop.id, *hop.response);
        }
        recorder_->recordLoadingFinishedWithRequestID(hop.id, hop.receivedBody.take());
    }
    hop_.reset();
}

void ZTCurlExchange::concludeTransfer(const std::optional<zentari::platform::Error>& error) noexcept
{
    try {
        if (!hop_)
            beginHop();
        concludeHop(error, true);
    } catch (...) {
    }
}

void ZTCurlExchange::finish(CURLcode result) noexcept
{
    if (result == CURLE_OK) {
        // A transfer that succeeded without sending a request (connect-only, a file: URL) is no
        // exchange; one that failed before its request is, with its failure.
        if (hop_)
            concludeTransfer(std::nullopt);
        return;
    }
    try {
        concludeTransfer(zentari::platform::URLError::fromCurl(result, ""));
    } catch (...) {
    }
}

void ZTCurlExchange::abandon() noexcept
{
    if (!hop_)
        return;
    if (hop_->response) {
        concludeTransfer(std::nullopt);
        return;
    }
    try {
        concludeTransfer(zentari::platform::URLError::make(zentari::platform::URLError::Cancelled));
    } catch (...) {
    }
}
