#pragma once

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Value.h"

// The answer of "screenshot": {"bytes": the image as MessagePack binary}.
class ZTScreenshotResponse final : public ZTModel<ZTScreenshotResponse, "ZTScreenshotResponse"> {
public:
    ZTScreenshotResponse() = default;
    explicit ZTScreenshotResponse(zentari::platform::Bytes screenshotData) : screenshotData_(std::move(screenshotData)) {}

    static ZTEKObjectMapping objectMapping();

    const zentari::platform::Bytes& screenshotData() const { return screenshotData_; }

private:
    zentari::platform::Bytes screenshotData_;
};
