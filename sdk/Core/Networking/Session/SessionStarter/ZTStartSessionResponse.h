#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"

// The answer of a successful start-session call.
class ZTStartSessionResponse final : public ZTModel<ZTStartSessionResponse, "ZTStartSessionResponse"> {
public:
    static ZTEKObjectMapping objectMapping();
    // Nullptr when the JSON is not an object.
    static std::shared_ptr<ZTStartSessionResponse> responseWithJSON(const zentari::platform::Value& json);

    std::optional<std::string> dispatcherAddress;
    int64_t sessionId = 0;
    std::optional<std::string> connectionToken;
    std::optional<zentari::platform::Url> sessionURL;
};
