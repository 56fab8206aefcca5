#pragma once

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Value.h"

// The answer of "user-defaults.remove-value": {"key": the removed key}.
class ZTRemoveValueResponse final : public ZTModel<ZTRemoveValueResponse, "ZTRemoveValueResponse"> {
public:
    ZTRemoveValueResponse() = default;
    explicit ZTRemoveValueResponse(zentari::platform::Value key) : key(std::move(key)) {}

    static ZTEKObjectMapping objectMapping();

    zentari::platform::Value key;
};
