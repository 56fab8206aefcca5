#pragma once

#include <cstdint>

#include "Core/ObjectMapping/ZTModel.h"

// The bytes one side of an exchange put on the wire: {"body": ..., "headers": ...}.
class ZTHTTPRequestSize final : public ZTModel<ZTHTTPRequestSize, "ZTHTTPRequestSize"> {
public:
    ZTHTTPRequestSize() = default;
    ZTHTTPRequestSize(int64_t bodySize, int64_t headersSize) : bodySize_(bodySize), headersSize_(headersSize) {}

    static ZTEKObjectMapping objectMapping();

    int64_t bodySize() const { return bodySize_; }
    int64_t headersSize() const { return headersSize_; }

private:
    int64_t bodySize_ = 0;
    int64_t headersSize_ = 0;
};
