#include "Monitors/Commands/ZTCommandResult.h"

ZTCommandResult::ZTCommandResult(zentari::platform::Value response)
    : response_(std::move(response)), serializableResponse_(response_.objectAs<ZTSerializable>())
{
}

ZTEKObjectMapping ZTCommandResult::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.setDynamicReverseMappingBlock([](const Self& result, auto& objectMapping) {
            if (result.serializableResponse_)
                objectMapping.hasOne("response", &Self::serializableResponse_);
            else
                objectMapping.map("response", &Self::response_);
        });
    });
}
