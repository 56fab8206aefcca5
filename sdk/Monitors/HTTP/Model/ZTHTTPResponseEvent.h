#pragma once

#include <memory>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseInfo.h"

// Sent when an exchange ends, with an answer or a failure: {"response": {...}, "large_body": bool}.
class ZTHTTPResponseEvent final : public ZTModel<ZTHTTPResponseEvent, "ZTHTTPResponseEvent">, public ZTPayloadInfoProtocol {
public:
    ZTHTTPResponseEvent() = default;
    ZTHTTPResponseEvent(std::shared_ptr<ZTHTTPResponseInfo> responseInfo, bool isLargeBody)
        : responseInfo_(std::move(responseInfo)), isLargeBody_(isLargeBody)
    {
    }

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "http-response"; }

    const std::shared_ptr<ZTHTTPResponseInfo>& responseInfo() const { return responseInfo_; }
    void setResponseInfo(std::shared_ptr<ZTHTTPResponseInfo> responseInfo) { responseInfo_ = std::move(responseInfo); }
    // The response body went to the body cache instead of the event.
    bool isLargeBody() const { return isLargeBody_; }
    void setLargeBody(bool isLargeBody) { isLargeBody_ = isLargeBody; }

private:
    std::shared_ptr<ZTHTTPResponseInfo> responseInfo_;
    bool isLargeBody_ = false;
};
