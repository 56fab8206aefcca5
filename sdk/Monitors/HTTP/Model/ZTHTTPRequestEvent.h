#pragma once

#include <memory>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/HTTP/Model/ZTHTTPRequestInfo.h"

// Sent when a request leaves: {"request": {...}, "large_body": bool}.
class ZTHTTPRequestEvent final : public ZTModel<ZTHTTPRequestEvent, "ZTHTTPRequestEvent">, public ZTPayloadInfoProtocol {
public:
    ZTHTTPRequestEvent() = default;
    ZTHTTPRequestEvent(std::shared_ptr<ZTHTTPRequestInfo> requestInfo, bool isLargeBody)
        : requestInfo_(std::move(requestInfo)), isLargeBody_(isLargeBody)
    {
    }

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "http-request"; }
    // The default description followed by ", " and the request URL.
    std::string description() const override;

    const std::shared_ptr<ZTHTTPRequestInfo>& requestInfo() const { return requestInfo_; }
    void setRequestInfo(std::shared_ptr<ZTHTTPRequestInfo> requestInfo) { requestInfo_ = std::move(requestInfo); }
    // The request body went to the body cache instead of the event.
    bool isLargeBody() const { return isLargeBody_; }
    void setLargeBody(bool isLargeBody) { isLargeBody_ = isLargeBody; }

private:
    std::shared_ptr<ZTHTTPRequestInfo> requestInfo_;
    bool isLargeBody_ = false;
};
