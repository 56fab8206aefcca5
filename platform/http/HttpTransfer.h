#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpClientOptions.h"
#include "platform/http/CurlTransferInfo.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponseHeadParser.h"
#include "platform/http/HttpResult.h"
#include "platform/http/HttpTransferStream.h"

typedef void CURL;
struct curl_slist;

namespace zentari::platform {

// One request on its libcurl easy handle: the options set from the request, the callbacks that
// gather the answer, and the result once the engine says it ended. Without a stream the whole answer
// is gathered into the result; with one, the head and the body go to the stream as they arrive and
// the result carries the head only. Lives on the engine's thread from `start` on; nothing in it is
// shared with other threads.
class HttpTransfer {
public:
    using Clock = std::chrono::steady_clock;
    using Finish = std::function<void(HttpResult)>;

    HttpTransfer(uint64_t id, HttpRequest request, const HttpClientOptions& options, Finish finish,
                 std::shared_ptr<HttpTransferStream> stream = nullptr);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // The error that keeps a request from being sent at all (bad or non-http URL, a header field that
    // would split the request), checked before any handle is made.
    static std::optional<Error> validate(const HttpRequest& request);

    uint64_t id() const { return id_; }
    // Opens the body file, makes and configures the easy handle; false (with `error` set) when the
    // file cannot be read or libcurl refuses an option.
    bool start(Error* error);
    CURL* handle() const { return handle_; }

    // Flow control. `suspend` stops both directions until `resume`; `continueReceiving` offers the
    // body the stream declined again (unless suspended). A paused transfer is never idle.
    void suspend();
    void resume();
    void continueReceiving();
    bool isPaused() const { return suspended_ || declinedByStream_; }

    // When the transfer times out for lack of traffic.
    Clock::time_point idleDeadline() const { return lastActivity_ + idleTimeout_; }
    std::chrono::milliseconds idleTimeout() const { return idleTimeout_; }

    // Ends the transfer with libcurl's result code and hands the result over. Called once.
    void finishWithCurlCode(int code);
    // Ends the transfer with an error of our own (cancelled, idle timeout). Called once.
    void finishWithError(Error error);

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onRead(char* buffer, size_t size, size_t count, void* self);
    static int onSeek(void* self, int64_t offset, int origin);

    bool openBodyFile(Error* error);
    bool configure();
    bool hasBody() const { return bodySize_.has_value(); }
    size_t readBody(char* buffer, size_t length);
    bool setHeaders();
    void readTlsSession();
    bool admit(size_t bytes);
    void touch() { lastActivity_ = Clock::now(); }
    int64_t microsSinceStart() const;
    HttpTransferMetrics collectMetrics() const;
    void deliver(HttpResult result);

    const uint64_t id_;
    HttpRequest request_;
    const HttpClientOptions options_;
    Finish finish_;
    const std::shared_ptr<HttpTransferStream> stream_;
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds idleTimeout_;

    CURL* handle_ = nullptr;
    curl_slist* headerList_ = nullptr;
    curl_slist* resolveList_ = nullptr;
    char errorBuffer_[256] = {};

    Clock::time_point startTime_;
    Clock::time_point lastActivity_;
    int64_t startWallNanoseconds_ = 0;
    int bodyFd_ = -1;
    std::optional<uint64_t> bodySize_;
    uint64_t bodyOffset_ = 0;
    std::optional<int64_t> requestBodyEndMicros_;

    HttpResponseHeadParser head_;
    Bytes responseBody_;
    size_t responseBytes_ = 0;
    bool tooLarge_ = false;
    bool tlsSeen_ = false;
    CurlTransferInfo::TlsSession tlsSession_;
    bool suspended_ = false;
    bool declinedByStream_ = false;
    bool finished_ = false;
};

}  // namespace zentari::platform
