#pragma once

#include "Monitors/FileSystem/ZTFSPathRequest.h"

// "file-system.download-item": asks for the bytes of a file.
class ZTDownloadRequest : public ZTFSPathRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("file-system.download-item"); }

    using ZTFSPathRequest::ZTFSPathRequest;
};
