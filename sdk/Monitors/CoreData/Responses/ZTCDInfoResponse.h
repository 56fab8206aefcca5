#pragma once

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Value.h"
#include "platform/values/Map.h"

// The answer of get-models, get-contexts ({"info": [descriptions]}) and get-model-info
// ({"info": the model's description}).
class ZTCDInfoResponse final : public ZTModel<ZTCDInfoResponse, "ZTCDInfoResponse"> {
public:
    ZTCDInfoResponse() = default;
    static ZTCDInfoResponse infoResponse(platform::Map info) { return ZTCDInfoResponse(platform::Value(std::move(info))); }
    static ZTCDInfoResponse listResponse(platform::Array list) { return ZTCDInfoResponse(platform::Value(std::move(list))); }

    static ZTEKObjectMapping objectMapping();

    platform::Value responseInfo;

private:
    explicit ZTCDInfoResponse(platform::Value info) : responseInfo(std::move(info)) {}
};
