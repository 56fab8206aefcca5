#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>

#include "Monitors/HTTP/Curl/ZTCurlExchange.h"
#include "Monitors/HTTP/Curl/ZTCurlHostOptions.h"
#include "Monitors/HTTP/Recorder/ZTNetworkRecorder.h"

// What the replacements of the host's libcurl calls do besides calling libcurl: follow each easy
// handle's options, begin an exchange when a transfer of a followed http(s) handle starts while
// capture is on, and end it with the transfer. Every function is safe from any thread and never
// throws; none holds a lock while the host's code runs.
class ZTCurlCapture {
public:
    // Where exchanges are recorded: the process's HTTP recorder.
    static std::shared_ptr<ZTNetworkRecorder> recorder();

    static void handleMade(CURL* handle) noexcept;
    static void handleCopied(CURL* source, CURL* copy) noexcept;
    static void handleReset(CURL* handle) noexcept;
    static void handleCleanedUp(CURL* handle) noexcept;
    // Remembers a remembered option's new value; true when the capture holds the option while a
    // transfer runs, so it must not reach libcurl now.
    static bool optionHeld(CURL* handle, CURLoption option, const ZTCurlOptionArgument& argument) noexcept;
    static void optionSet(CURL* handle, CURLoption option, const ZTCurlOptionArgument& argument) noexcept;

    // nullptr when the transfer is not captured.
    static std::shared_ptr<ZTCurlExchange> transferStarting(CURL* handle) noexcept;
    // libcurl refused to start it: nothing is recorded.
    static void transferNotStarted(CURL* handle, const std::shared_ptr<ZTCurlExchange>& exchange) noexcept;
    static void transferEnded(CURL* handle, CURLcode result) noexcept;
    // The host took the handle back without a result.
    static void transferAbandoned(CURL* handle) noexcept;

    // Capture went on or off.
    static void switched(bool enabled);

private:
    static void end(CURL* handle, const std::function<void(ZTCurlExchange&)>& conclude) noexcept;
};
