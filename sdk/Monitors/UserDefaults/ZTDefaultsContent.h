#pragma once

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Map.h"

// The answer of "user-defaults.get-contents": {"contents": the wrapped content}.
class ZTDefaultsContent final : public ZTModel<ZTDefaultsContent, "ZTDefaultsContent"> {
public:
    ZTDefaultsContent() = default;
    // Kept plain; the mapping wraps it on the way out.
    explicit ZTDefaultsContent(zentari::platform::Map content) : contents(std::move(content)) {}

    static ZTEKObjectMapping objectMapping();

    zentari::platform::Value contents;
};
