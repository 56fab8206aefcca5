#pragma once

#include "Monitors/FileSystem/ZTFSPathRequest.h"

// "file-system.get-size": asks for the allocated bytes of a file or of everything below a folder.
class ZTGetSizeRequest : public ZTFSPathRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("file-system.get-size"); }

    using ZTFSPathRequest::ZTFSPathRequest;
};
