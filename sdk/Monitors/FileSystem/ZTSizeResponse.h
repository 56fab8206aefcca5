#pragma once

#include <cstdint>

#include "Core/ObjectMapping/ZTModel.h"

// The answer of "file-system.get-size": {"size": allocated bytes}.
class ZTSizeResponse final : public ZTModel<ZTSizeResponse, "ZTSizeResponse"> {
public:
    ZTSizeResponse() = default;
    explicit ZTSizeResponse(uint64_t size) : size_(size) {}

    static ZTEKObjectMapping objectMapping();

    uint64_t size() const { return size_; }

private:
    uint64_t size_ = 0;
};
