#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Monitors/HTTP/Curl/ZTCurlCapturedBody.h"
#include "Monitors/HTTP/Curl/ZTCurlHostOptions.h"
#include "Monitors/HTTP/Recorder/ZTNetworkRecorder.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"
#include "platform/http/HttpTransferMetrics.h"
#include "platform/values/Error.h"

// One transfer of a host's easy handle, from the moment the host hands it to libcurl to its end,
// turned into recorder records: one exchange per request libcurl sends (each redirect hop, each
// authentication round its own), with the request head as sent, its body, the answer's status and
// fields, the body as the host received it, and the metrics.
//
// While it runs, the handle's write and debug callbacks (and the read callback, when the host has
// one) are the exchange's: each first passes everything to the host's own callback, or does what
// libcurl does without one, and returns what that returned. The host's options go back on the
// handle when the transfer ends. The callbacks run on the thread that drives the transfer; nothing
// here is shared with other threads, and nothing throws out of it.
class ZTCurlExchange {
public:
    using Clock = std::chrono::steady_clock;

    // The host may change `hostOptions` during the transfer; the exchange follows.
    ZTCurlExchange(CURL* handle, std::shared_ptr<const ZTCurlHostOptions> hostOptions, std::shared_ptr<ZTNetworkRecorder> recorder);
    ~ZTCurlExchange();
    ZTCurlExchange(const ZTCurlExchange&) = delete;
    ZTCurlExchange& operator=(const ZTCurlExchange&) = delete;

    // Puts the exchange's callbacks on the handle; false, with the host's values back, when
    // libcurl refuses one.
    bool install();
    // Gives the handle the host's values back.
    void restore() const { restoreOn(handle_); }
    // The same for a copy of the handle made while the transfer runs.
    void restoreOn(CURL* handle) const;
    // Whether the exchange has this option of the host's in its hands while it runs.
    bool replaces(CURLoption option) const;

    // The transfer ended with libcurl's result.
    void finish(CURLcode result) noexcept;
    // The transfer ended without a result (the host took the handle back): answered when an answer
    // had arrived, cancelled otherwise; a transfer that never sent anything records nothing.
    void abandon() noexcept;

    static size_t onWrite(char* data, size_t size, size_t count, void* exchange);
    static size_t onHeaderThroughWrite(char* data, size_t size, size_t count, void* exchange);
    static size_t onRead(char* buffer, size_t size, size_t count, void* exchange);
    static int onDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* exchange);

private:
    // One request libcurl sent and its answer.
    struct Hop;

    int passDebugToHost(CURL* handle, curl_infotype type, char* data, size_t size) const;
    void observe(curl_infotype type, std::string_view data) noexcept;
    void onRequestHead(std::string_view block);
    void onRequestBody(std::string_view data);
    void onAnswerHead(std::string_view block);
    void onAnswerBody(std::string_view data);
    void received(const char* data, size_t length, size_t accepted) noexcept;
    void supplied(const char* data, size_t length, size_t result) noexcept;

    Hop& beginHop();
    void takeHeadLines(Hop& hop, const std::vector<std::string_view>& lines);
    void takeAnswerLine(Hop& hop, std::string_view line);
    void requestReadyIfComplete(Hop& hop);
    void recordRequest(Hop& hop);
    void concludeHop(const std::optional<zentari::platform::Error>& error, bool transferEnded);
    void concludeTransfer(const std::optional<zentari::platform::Error>& error) noexcept;
    zentari::platform::HttpTransferMetrics metricsOf(const Hop& hop, bool transferEnded) const;

    CURL* handle_;
    std::shared_ptr<const ZTCurlHostOptions> hostOptions_;
    std::shared_ptr<ZTNetworkRecorder> recorder_;
    bool readReplaced_ = false;
    bool headerReplaced_ = false;
    bool tunnelAnswerPending_ = false;
    unsigned hopsBegun_ = 0;
    std::unique_ptr<Hop> hop_;
};
