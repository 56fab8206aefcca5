#pragma once

#include <optional>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/RequestHandling/ResponseSender/ZTResponsePayload.h"
#include "platform/values/Value.h"

// The answer of "http.get-body": {"bytes": the cached body, or nil when nothing is cached}.
class ZTHTTPGetBodyResponse final : public ZTModel<ZTHTTPGetBodyResponse, "ZTHTTPGetBodyResponse"> {
public:
    ZTHTTPGetBodyResponse() = default;
    explicit ZTHTTPGetBodyResponse(std::optional<zentari::platform::Bytes> body) : body_(std::move(body)) {}

    // The map's header, its key "bytes" and the bin header of the body.
    static constexpr uint64_t kMapOverhead = 1 + 6 + 5;
    // The longest body whose answer fits one frame.
    static constexpr uint64_t kMaximumBodySize = ZTResponsePayload::kMaximumDataSize - kMapOverhead;

    static ZTEKObjectMapping objectMapping();

    const std::optional<zentari::platform::Bytes>& body() const { return body_; }
    void setBody(std::optional<zentari::platform::Bytes> body) { body_ = std::move(body); }

private:
    std::optional<zentari::platform::Bytes> body_;
};
