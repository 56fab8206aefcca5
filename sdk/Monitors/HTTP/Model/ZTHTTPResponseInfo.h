#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Monitors/HTTP/Model/ZTHTTPRequestSize.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseMetrics.h"
#include "Monitors/HTTP/Model/ZTHTTPTLSInfo.h"
#include "Monitors/HTTP/Model/ZTHTTPTaskMetrics.h"
#include "platform/http/HttpResponse.h"
#include "platform/values/Error.h"
#include "platform/values/Map.h"

// One response, or the failure of an exchange: {"requestUid", "code", "body", "headers",
// "protocol", "tookMs", "size", "localAddress", "remoteAddress", "isCellular", "error"}, then the
// nested "timings", "requestSizes", "responseSizes" and "tlsInfo", which are nil until metrics
// are set. The response itself stays with the info for the HTTP filters.
class ZTHTTPResponseInfo final : public ZTModel<ZTHTTPResponseInfo, "ZTHTTPResponseInfo"> {
public:
    static constexpr const char* kSerializedErrorDomain = "SerializedError";

    ZTHTTPResponseInfo() = default;
    // No response (nil) stands for a failure before any answer and for an answer that is not HTTP:
    // both have code 0 and no header fields.
    ZTHTTPResponseInfo(std::optional<zentari::platform::HttpResponse> response, std::optional<zentari::platform::Bytes> body, uint64_t size,
                       std::optional<double> responseDuration, std::optional<std::string> requestUuid);
    // A response the host reported: "statusCode", "headers", "body", "responseDuration", "uuid",
    // "hasLargeBody" and "error" (a text). A value of the wrong kind counts as absent, and a status
    // code below 0 as 0.
    explicit ZTHTTPResponseInfo(const zentari::platform::Map& payload);

    static ZTEKObjectMapping objectMapping();

    const std::optional<zentari::platform::HttpResponse>& response() const { return response_; }
    // Status code and header fields follow an HTTP response; without one they keep their values.
    void setResponse(std::optional<zentari::platform::HttpResponse> response);

    const std::optional<ZTHTTPTaskMetrics>& metrics() const { return metrics_; }
    // Sizes, addresses, TLS details, timings and protocol from the last transaction; nil metrics
    // change nothing but the stored metrics.
    void setMetrics(std::optional<ZTHTTPTaskMetrics> metrics);

    const std::optional<std::string>& requestUuid() const { return requestUuid_; }
    uint64_t statusCode() const { return statusCode_; }
    const std::optional<zentari::platform::Bytes>& body() const { return body_; }
    void setBody(std::optional<zentari::platform::Bytes> body) { body_ = std::move(body); }
    uint64_t size() const { return size_; }
    // The body went to the body cache instead of the event.
    bool hasLargeBody() const { return hasLargeBody_; }
    void setHasLargeBody(bool hasLargeBody) { hasLargeBody_ = hasLargeBody; }
    const zentari::platform::Map& headers() const { return headers_; }
    const std::optional<std::string>& protocolName() const { return protocolName_; }
    // "address:port" of the last transaction, nil without an address.
    const std::optional<std::string>& localAddress() const { return localAddress_; }
    const std::optional<std::string>& remoteAddress() const { return remoteAddress_; }
    bool isCellular() const { return isCellular_; }
    // Milliseconds from the request record to the end of the exchange.
    const std::optional<double>& responseDuration() const { return responseDuration_; }
    // Written as its localized description.
    const std::optional<zentari::platform::Error>& error() const { return error_; }
    void setError(std::optional<zentari::platform::Error> error) { error_ = std::move(error); }
    const std::shared_ptr<ZTHTTPResponseMetrics>& metricsInfo() const { return metricsInfo_; }
    const std::shared_ptr<ZTHTTPRequestSize>& requestSizes() const { return requestSizes_; }
    const std::shared_ptr<ZTHTTPRequestSize>& responseSizes() const { return responseSizes_; }
    const std::shared_ptr<ZTHTTPTLSInfo>& tlsInfo() const { return tlsInfo_; }

private:
    static zentari::platform::HttpResponse responseFromPayload(const zentari::platform::Map& payload);
    static ZTEKPropertyMapping errorMapping();
    void takeTransaction(const ZTHTTPTransactionMetrics& transaction);

    std::optional<zentari::platform::HttpResponse> response_;
    std::optional<std::string> requestUuid_;
    uint64_t statusCode_ = 0;
    std::optional<zentari::platform::Bytes> body_;
    uint64_t size_ = 0;
    bool hasLargeBody_ = false;
    zentari::platform::Map headers_;
    std::optional<std::string> protocolName_;
    std::optional<std::string> localAddress_;
    std::optional<std::string> remoteAddress_;
    bool isCellular_ = false;
    std::optional<double> responseDuration_;
    std::optional<zentari::platform::Error> error_;
    std::optional<ZTHTTPTaskMetrics> metrics_;
    std::shared_ptr<ZTHTTPResponseMetrics> metricsInfo_;
    std::shared_ptr<ZTHTTPRequestSize> requestSizes_;
    std::shared_ptr<ZTHTTPRequestSize> responseSizes_;
    std::shared_ptr<ZTHTTPTLSInfo> tlsInfo_;
};
