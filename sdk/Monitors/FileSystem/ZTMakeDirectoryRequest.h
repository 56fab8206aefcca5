#pragma once

#include "Monitors/FileSystem/ZTFSPathRequest.h"

// "file-system.make-directory": makes a folder in an existing one.
class ZTMakeDirectoryRequest : public ZTFSPathRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("file-system.make-directory"); }

    using ZTFSPathRequest::ZTFSPathRequest;
};
