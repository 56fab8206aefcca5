#pragma once

#include <memory>

#include "Core/ObjectMapping/ZTModel.h"

// The plain answer {"success": true} or {"success": false}, with a MessagePack bool.
class ZTStatusResponse final : public ZTModel<ZTStatusResponse, "ZTStatusResponse"> {
public:
    ZTStatusResponse() = default;
    explicit ZTStatusResponse(bool status) : status_(status) {}

    static std::shared_ptr<ZTStatusResponse> successResponse() { return std::make_shared<ZTStatusResponse>(true); }
    static std::shared_ptr<ZTStatusResponse> failureResponse() { return std::make_shared<ZTStatusResponse>(false); }

    static ZTEKObjectMapping objectMapping();

    bool status() const { return status_; }

private:
    bool status_ = false;
};
