#include "Monitors/Commands/ZTRunCommandRequest.h"

#include "Monitors/Commands/ZTCommandsConstants.h"

namespace {

std::optional<std::string> textOf(const zentari::platform::Value& value)
{
    return value.string() ? std::optional<std::string>(*value.string()) : std::nullopt;
}

}  // namespace

ZTRunCommandRequest::ZTRunCommandRequest(const ZTPacket& packet)
    : ZTRequest(packet),
      name_(textOf(requestPayload()[kZTCommandNameKey])),
      category_(textOf(requestPayload()[kZTCommandCategoryKey])),
      isTyped_(requestPayload()[kZTCommandTypedKey].boolValue())
{
    const zentari::platform::Map* arguments = requestPayload()[kZTCommandArgumentsKey].map();
    if (!arguments)
        return;
    for (const auto& [key, value] : *arguments)
        if (const std::string* name = key.string())
            arguments_.emplace_back(*name, value);
}
