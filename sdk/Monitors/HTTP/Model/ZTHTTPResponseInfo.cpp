#include "Monitors/HTTP/Model/ZTHTTPResponseInfo.h"

#include <algorithm>
#include <limits>

#include "Monitors/HTTP/Model/ZTHTTPHeaderFields.h"
#include "Monitors/HTTP/Model/ZTHTTPPayloadValues.h"

namespace {

uint64_t wireStatusCode(long statusCode)
{
    return statusCode < 0 ? 0 : uint64_t(statusCode);
}

long statusCodeFromValue(const zentari::platform::Value& value)
{
    auto code = value.uint64();
    if (!code)
        return 0;
    return long(std::min<uint64_t>(*code, std::numeric_limits<long>::max()));
}

std::optional<std::string> endpointText(const std::string& address, long port)
{
    if (address.empty())
        return std::nullopt;
    return address + ":" + std::to_string(port);
}

}  // namespace

ZTHTTPResponseInfo::ZTHTTPResponseInfo(std::optional<zentari::platform::HttpResponse> response, std::optional<zentari::platform::Bytes> body,
                                       uint64_t size, std::optional<double> responseDuration,
                                       std::optional<std::string> requestUuid)
    : requestUuid_(std::move(requestUuid)), body_(std::move(body)), size_(size), responseDuration_(responseDuration)
{
    setResponse(std::move(response));
}

ZTHTTPResponseInfo::ZTHTTPResponseInfo(const zentari::platform::Map& payload)
    : ZTHTTPResponseInfo(responseFromPayload(payload), ZTHTTPPayloadValues::bytes(payload["body"]),
                         ZTHTTPPayloadValues::byteLength(payload["body"]), payload["responseDuration"].float64(),
                         ZTHTTPPayloadValues::text(payload["uuid"]))
{
    hasLargeBody_ = payload["hasLargeBody"].boolValue();
    if (auto text = ZTHTTPPayloadValues::text(payload["error"]))
        error_ = zentari::platform::Error(kSerializedErrorDomain, 0, *text);
}

zentari::platform::HttpResponse ZTHTTPResponseInfo::responseFromPayload(const zentari::platform::Map& payload)
{
    zentari::platform::HttpResponse response;
    response.statusCode = statusCodeFromValue(payload["statusCode"]);
    response.version = zentari::platform::HttpVersion::Http2;
    response.headers = ZTHTTPHeaderFields::headersFromValue(payload["headers"]);
    return response;
}

void ZTHTTPResponseInfo::setResponse(std::optional<zentari::platform::HttpResponse> response)
{
    response_ = std::move(response);
    if (!response_)
        return;
    statusCode_ = wireStatusCode(response_->statusCode);
    headers_ = ZTHTTPHeaderFields::dictionary(response_->headers);
}

void ZTHTTPResponseInfo::setMetrics(std::optional<ZTHTTPTaskMetrics> metrics)
{
    metrics_ = std::move(metrics);
    if (!metrics_)
        return;
    const auto& transactions = metrics_->transactionMetrics;
    takeTransaction(transactions.empty() ? ZTHTTPTransactionMetrics() : transactions.back());
}

void ZTHTTPResponseInfo::takeTransaction(const ZTHTTPTransactionMetrics& transaction)
{
    const zentari::platform::HttpTransferMetrics& transfer = transaction.transfer;
    requestSizes_ = std::make_shared<ZTHTTPRequestSize>(transfer.requestBodyBytes, transfer.requestHeaderBytes);
    responseSizes_ = std::make_shared<ZTHTTPRequestSize>(transfer.responseBodyBytes, transfer.responseHeaderBytes);
    size_ = uint64_t(transfer.responseHeaderBytes + transfer.responseBodyBytes);
    localAddress_ = endpointText(transfer.localAddress, transfer.localPort);
    remoteAddress_ = endpointText(transfer.remoteAddress, transfer.remotePort);
    tlsInfo_ = std::make_shared<ZTHTTPTLSInfo>(transfer.tlsProtocolVersion, transfer.tlsCipherSuite);
    isCellular_ = transaction.cellular;
    metricsInfo_ = std::make_shared<ZTHTTPResponseMetrics>(transaction);
    protocolName_ = transaction.networkProtocolName;
}

// Written as the error's localized description; read back as an error of its own domain.
ZTEKPropertyMapping ZTHTTPResponseInfo::errorMapping()
{
    ZTEKPropertyMapping::Getter getter = [](const ZTSerializable& object) {
        const auto& error = static_cast<const ZTHTTPResponseInfo&>(object).error_;
        return error ? zentari::platform::Value(error->localizedDescription()) : zentari::platform::Value();
    };
    ZTEKPropertyMapping::Setter setter = [](ZTSerializable& object, const zentari::platform::Value& value) {
        auto& error = static_cast<ZTHTTPResponseInfo&>(object).error_;
        if (value.isNil()) {
            error.reset();
            return true;
        }
        const std::string* text = value.string();
        if (!text)
            return false;
        error = zentari::platform::Error(kSerializedErrorDomain, 0, *text);
        return true;
    };
    return ZTEKPropertyMapping::mappingWithKeyPath("error", "error", std::move(getter), std::move(setter));
}

ZTEKObjectMapping ZTHTTPResponseInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("requestUid", &Self::requestUuid_);
        mapping.map("code", &Self::statusCode_);
        mapping.map("body", &Self::body_);
        mapping.map("headers", &Self::headers_);
        mapping.map("protocol", &Self::protocolName_);
        mapping.map("tookMs", &Self::responseDuration_);
        mapping.map("size", &Self::size_);
        mapping.map("localAddress", &Self::localAddress_);
        mapping.map("remoteAddress", &Self::remoteAddress_);
        mapping.map("isCellular", &Self::isCellular_);
        mapping.mapping().addPropertyMapping(errorMapping());
        mapping.hasOne("timings", &Self::metricsInfo_);
        mapping.hasOne("requestSizes", &Self::requestSizes_);
        mapping.hasOne("responseSizes", &Self::responseSizes_);
        mapping.hasOne("tlsInfo", &Self::tlsInfo_);
    });
}
