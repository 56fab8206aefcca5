#pragma once

#include "Monitors/FileSystem/ZTFSPathRequest.h"

// "file-system.list-items": lists the direct entries of a folder; "/" lists the roots.
class ZTListDirectoryRequest : public ZTFSPathRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("file-system.list-items"); }

    using ZTFSPathRequest::ZTFSPathRequest;
};
