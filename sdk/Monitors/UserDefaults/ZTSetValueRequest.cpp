#include "Monitors/UserDefaults/ZTSetValueRequest.h"

#include "Monitors/UserDefaults/ZTDefaultsValueTransformer.h"

ZTSetValueRequest::ZTSetValueRequest(const ZTPacket& packet) : ZTRequest(packet)
{
    if (const zentari::platform::Value& given = requestPayload()["key"]; !given.isNull())
        key = given;
    const zentari::platform::Map* wrapper = requestPayload()["value"].map();
    if (!wrapper)
        return;
    const std::string* tag = wrapper->get("type").string();
    const zentari::platform::Value& data = wrapper->get("data");
    if (!tag || data.isAbsent())
        return;
    value = ZTDefaultsValueTransformer().unwrappedValue(zentari::platform::Value(*wrapper));
    type = *tag;
}
