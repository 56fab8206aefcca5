#include "Monitors/FileSystem/ZTFSPathRequest.h"

ZTFSPathRequest::ZTFSPathRequest(const ZTPacket& packet) : ZTRequest(packet), path_(textArgument("path")) {}

bool ZTFSPathRequest::hasValueForField(const std::string& name) const
{
    return name == "path" && path_.has_value();
}

std::optional<std::string> ZTFSPathRequest::textArgument(const char* name) const
{
    if (const std::string* text = requestPayload()[name].string())
        return *text;
    return std::nullopt;
}
