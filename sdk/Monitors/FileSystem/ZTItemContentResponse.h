#pragma once

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Value.h"

// The answer of "file-system.download-item": {"content": the file's bytes}.
class ZTItemContentResponse final : public ZTModel<ZTItemContentResponse, "ZTItemContentResponse"> {
public:
    ZTItemContentResponse() = default;
    explicit ZTItemContentResponse(platform::Bytes content) : content_(std::move(content)) {}

    static ZTEKObjectMapping objectMapping();

    const platform::Bytes& content() const { return content_; }

private:
    platform::Bytes content_;
};
