#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/Protocol/MessageCodec/ZTMessage.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"

namespace zentari::platform {

// Readable values in failure messages.
inline void PrintTo(const Value& value, std::ostream* out)
{
    *out << value.description();
}

}  // namespace zentari::platform

namespace zt::test {

// An object as the service reads it: serialized, then decoded with the SDK's reader.
inline zentari::platform::Value wireForm(const ZTSerializable& object)
{
    ZTResult written = ZTSerializer().serialize(object, object.classMapping());
    EXPECT_TRUE(written.success());
    if (!written.success())
        return zentari::platform::Value();
    return ZTMessagePackReader(*written.data()).readObject();
}

// "<payload id> <wire form>" of each event, for comparing sequences in one assertion.
inline std::vector<zentari::platform::Value> wireForms(const std::vector<std::shared_ptr<const ZTSerializable>>& events)
{
    std::vector<zentari::platform::Value> forms;
    for (const auto& event : events) {
        auto info = std::dynamic_pointer_cast<const ZTPayloadInfoProtocol>(event);
        forms.push_back(zentari::platform::Map{{"payloadId", info ? info->payloadId() : ""}, {"wire", wireForm(*event)}});
    }
    return forms;
}

}  // namespace zt::test
