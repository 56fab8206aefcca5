#include "Core/Networking/Session/SessionStarter/ZTStartSessionResponse.h"

#include "Core/Networking/Session/SessionStarter/ZTSessionAPIConstants.h"
#include "Core/ObjectMapping/ZTEKMapper.h"

ZTEKObjectMapping ZTStartSessionResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<ZTStartSessionResponse>([](auto& m) {
        m.map(kSessionResponseDispatcherKey, &Self::dispatcherAddress);
        m.map(kSessionResponseTokenKey, &Self::connectionToken);
        m.map(kSessionResponseSessionIDKey, &Self::sessionId);
        m.map(kSessionURLKey, &Self::sessionURL);
    });
}

std::shared_ptr<ZTStartSessionResponse> ZTStartSessionResponse::responseWithJSON(const zentari::platform::Value& json)
{
    if (!json.isMap())
        return nullptr;
    return std::static_pointer_cast<ZTStartSessionResponse>(ZTEKMapper::objectFromExternalRepresentation(json, objectMapping()));
}
