#include "Core/RequestHandling/ResponseSender/ZTResponsePayload.h"

ZTResponsePayload::ZTResponsePayload(zentari::platform::Value requestId, uint64_t status, std::shared_ptr<const ZTSerializable> data,
                                     std::optional<std::string> errorString)
    : requestId_(std::move(requestId)), status_(status), data_(std::move(data)), errorString_(std::move(errorString))
{
}

ZTEKObjectMapping ZTResponsePayload::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("success", &Self::status_);
        mapping.map("error", &Self::errorString_);
        mapping.map("requestId", &Self::requestId_);
        // "data" is declared per object, with the class of that object's answer.
        mapping.setDynamicReverseMappingBlock([](const Self& payload, auto& objectMapping) {
            if (payload.data_)
                objectMapping.hasOne("data", &Self::data_);
        });
    });
}
