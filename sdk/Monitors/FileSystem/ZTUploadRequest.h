#pragma once

#include <optional>

#include "Monitors/FileSystem/ZTFSPathRequest.h"
#include "platform/values/Value.h"

// "file-system.upload-item": writes a new file at "path" with "content", given as text (its
// UTF-8 bytes) or as bytes.
class ZTUploadRequest : public ZTFSPathRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("file-system.upload-item"); }

    explicit ZTUploadRequest(const ZTPacket& packet);

    std::vector<std::string> requiredFields() const override { return {"path", "content"}; }
    bool hasValueForField(const std::string& field) const override;

    const std::optional<zentari::platform::Bytes>& content() const { return content_; }

private:
    std::optional<zentari::platform::Bytes> content_;
};
