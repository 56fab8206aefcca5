#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Monitors/HTTP/Model/ZTHTTPTaskMetrics.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"
#include "platform/values/Error.h"

// What the URL-loading observer reports of each exchange, keyed by the exchange's request id.
// Callers are hooks on any thread: no operation throws or waits for anything but its own records.
class ZTNetworkRecorder {
public:
    virtual ~ZTNetworkRecorder() = default;

    virtual void recordRequestWillBeSentWithRequestID(const std::string& requestID, const zentari::platform::HttpRequest& request,
                                                      const std::optional<zentari::platform::HttpResponse>& redirectResponse) = 0;
    // The request of a running exchange recorded again as it stands now; it opens no exchange, so
    // for an exchange already answered it records nothing.
    virtual void recordRequestRepeatedWithRequestID(const std::string& requestID, const zentari::platform::HttpRequest& request) = 0;
    virtual void recordResponseReceivedWithRequestID(const std::string& requestID, const zentari::platform::HttpResponse& response) = 0;
    virtual void recordDataReceivedWithRequestID(const std::string& requestID, int64_t dataLength) = 0;
    virtual void recordLoadingFinishedWithRequestID(const std::string& requestID,
                                                    const std::optional<zentari::platform::Bytes>& responseBody) = 0;
    virtual void recordLoadingFailedWithRequestID(const std::string& requestID, const zentari::platform::Error& error) = 0;
    // A text naming the loading mechanism of the exchange.
    virtual void recordMechanism(const std::string& mechanism, const std::string& requestID) = 0;
    virtual void recordMetrics(const ZTHTTPTaskMetrics& metrics, const std::string& requestID) = 0;
};
