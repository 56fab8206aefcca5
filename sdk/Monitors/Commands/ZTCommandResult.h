#pragma once

#include <memory>

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Value.h"

// The answer of a completed command: {"response": the result}. A mapped model object is written
// as its own map; any other value as the safe value transformer writes it.
class ZTCommandResult final : public ZTModel<ZTCommandResult, "ZTCommandResult"> {
public:
    ZTCommandResult() = default;
    explicit ZTCommandResult(zentari::platform::Value response);

    static ZTEKObjectMapping objectMapping();

    const zentari::platform::Value& response() const { return response_; }

private:
    zentari::platform::Value response_;
    std::shared_ptr<const ZTSerializable> serializableResponse_;
};
