#include "Monitors/FileSystem/ZTUploadRequest.h"

namespace {

std::optional<zentari::platform::Bytes> contentBytes(const zentari::platform::Value& content)
{
    if (const std::string* text = content.string())
        return zentari::platform::Bytes(text->begin(), text->end());
    if (const zentari::platform::Bytes* bytes = content.data())
        return *bytes;
    return std::nullopt;
}

}  // namespace

ZTUploadRequest::ZTUploadRequest(const ZTPacket& packet)
    : ZTFSPathRequest(packet), content_(contentBytes(requestPayload()["content"]))
{
}

bool ZTUploadRequest::hasValueForField(const std::string& field) const
{
    if (field == "content")
        return content_.has_value();
    return ZTFSPathRequest::hasValueForField(field);
}
