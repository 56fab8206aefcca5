#pragma once

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/RequestHandling/ResponseSender/ZTResponsePayload.h"
#include "platform/values/Value.h"

// The answer of "file-system.download-item": {"content": the file's bytes}.
class ZTItemContentResponse final : public ZTModel<ZTItemContentResponse, "ZTItemContentResponse"> {
public:
    ZTItemContentResponse() = default;
    explicit ZTItemContentResponse(zentari::platform::Bytes content) : content_(std::move(content)) {}

    // The map's header, its key "content" and the bin header of the bytes.
    static constexpr uint64_t kMapOverhead = 1 + 8 + 5;
    // The longest content whose answer fits one frame.
    static constexpr uint64_t kMaximumContentSize = ZTResponsePayload::kMaximumDataSize - kMapOverhead;

    static ZTEKObjectMapping objectMapping();

    const zentari::platform::Bytes& content() const { return content_; }

private:
    zentari::platform::Bytes content_;
};
