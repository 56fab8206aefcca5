#pragma once

#include <memory>
#include <vector>

#include "Core/ObjectMapping/ZTModel.h"
#include "Monitors/FileSystem/FSDriver/ZTFileSystemItem.h"

// The answer of "file-system.list-items": {"items": [item, ...]}.
class ZTListResponse final : public ZTModel<ZTListResponse, "ZTListResponse"> {
public:
    using Items = std::vector<std::shared_ptr<ZTFileSystemItem>>;

    ZTListResponse() = default;
    explicit ZTListResponse(Items items) : items_(std::move(items)) {}

    static ZTEKObjectMapping objectMapping();

    const Items& items() const { return items_; }

private:
    Items items_;
};
