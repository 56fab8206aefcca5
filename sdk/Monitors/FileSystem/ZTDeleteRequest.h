#pragma once

#include "Monitors/FileSystem/ZTFSPathRequest.h"

// "file-system.delete-item": removes a file, or a folder with its contents.
class ZTDeleteRequest : public ZTFSPathRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("file-system.delete-item"); }

    using ZTFSPathRequest::ZTFSPathRequest;
};
