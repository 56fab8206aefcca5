#pragma once

#include <cstdint>

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Value.h"

// The answer of execute-request and get-relations: {"info": [object descriptions], "count": the
// number of matching objects, which may exceed the descriptions sent}.
class ZTCDListResponse final : public ZTModel<ZTCDListResponse, "ZTCDListResponse"> {
public:
    ZTCDListResponse() = default;
    ZTCDListResponse(zentari::platform::Array list, int64_t total) : responsesList(std::move(list)), count(total) {}

    static ZTEKObjectMapping objectMapping();

    zentari::platform::Array responsesList;
    int64_t count = 0;
};
