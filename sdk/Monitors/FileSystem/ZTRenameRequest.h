#pragma once

#include <optional>
#include <string>

#include "Monitors/FileSystem/ZTFSPathRequest.h"

// "file-system.rename-item": gives the item at "path" the last path component "name".
class ZTRenameRequest : public ZTFSPathRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("file-system.rename-item"); }

    explicit ZTRenameRequest(const ZTPacket& packet);

    std::vector<std::string> requiredFields() const override { return {"path", "name"}; }
    bool hasValueForField(const std::string& field) const override;

    const std::optional<std::string>& name() const { return name_; }

private:
    std::optional<std::string> name_;
};
