#pragma once

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Value.h"
#include "platform/values/Map.h"

// The answer of get-models, get-contexts ({"info": [descriptions]}) and get-model-info
// ({"info": the model's description}).
class ZTCDInfoResponse final : public ZTModel<ZTCDInfoResponse, "ZTCDInfoResponse"> {
public:
    ZTCDInfoResponse() = default;
    static ZTCDInfoResponse infoResponse(zentari::platform::Map info) { return ZTCDInfoResponse(zentari::platform::Value(std::move(info))); }
    static ZTCDInfoResponse listResponse(zentari::platform::Array list) { return ZTCDInfoResponse(zentari::platform::Value(std::move(list))); }

    static ZTEKObjectMapping objectMapping();

    zentari::platform::Value responseInfo;

private:
    explicit ZTCDInfoResponse(zentari::platform::Value info) : responseInfo(std::move(info)) {}
};
