#pragma once

#include <optional>

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Value.h"

// The answer of "http.get-body": {"bytes": the cached body, or nil when nothing is cached}.
class ZTHTTPGetBodyResponse final : public ZTModel<ZTHTTPGetBodyResponse, "ZTHTTPGetBodyResponse"> {
public:
    ZTHTTPGetBodyResponse() = default;
    explicit ZTHTTPGetBodyResponse(std::optional<platform::Bytes> body) : body_(std::move(body)) {}

    static ZTEKObjectMapping objectMapping();

    const std::optional<platform::Bytes>& body() const { return body_; }
    void setBody(std::optional<platform::Bytes> body) { body_ = std::move(body); }

private:
    std::optional<platform::Bytes> body_;
};
