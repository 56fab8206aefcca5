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

namespace platform {

// Readable values in failure messages.
inline void PrintTo(const Value& value, std::ostream* out)
{
    *out << value.description();
}

}  // namespace platform

namespace zt::test {

// An object as the service reads it: serialized, then decoded with the SDK's reader.
inline platform::Value wireForm(const ZTSerializable& object)
{
    ZTResult written = ZTSerializer().serialize(object, object.classMapping());
    EXPECT_TRUE(written.success());
    if (!written.success())
        return platform::Value();
    return ZTMessagePackReader(*written.data()).readObject();
}

// "<payload id> <wire form>" of each event, for comparing sequences in one assertion.
inline std::vector<platform::Value> wireForms(const std::vector<std::shared_ptr<const ZTSerializable>>& events)
{
    std::vector<platform::Value> forms;
    for (const auto& event : events) {
        auto info = std::dynamic_pointer_cast<const ZTPayloadInfoProtocol>(event);
        forms.push_back(platform::Map{{"payloadId", info ? info->payloadId() : ""}, {"wire", wireForm(*event)}});
    }
    return forms;
}

}  // namespace zt::test
