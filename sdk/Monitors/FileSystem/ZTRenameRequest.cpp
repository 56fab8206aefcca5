#include "Monitors/FileSystem/ZTRenameRequest.h"

ZTRenameRequest::ZTRenameRequest(const ZTPacket& packet) : ZTFSPathRequest(packet), name_(textArgument("name")) {}

bool ZTRenameRequest::hasValueForField(const std::string& field) const
{
    if (field == "name")
        return name_.has_value();
    return ZTFSPathRequest::hasValueForField(field);
}
