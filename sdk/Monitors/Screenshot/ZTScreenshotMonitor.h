#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/Screenshot/ZTScreenshotPicker.h"
#include "Monitors/Screenshot/ZTScreenshotRequest.h"

// Answers the service's "screenshot" request with the picker's image, taken on the thread that
// delivers the request. It sends no events.
class ZTScreenshotMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTScreenshotMonitor";
    static std::optional<std::string> monitorId();

    void initWithArguments(const zentari::platform::Array& arguments) override;
    void initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTScreenshotPicker> screenshotPicker);

    void handleScreenshotRequest(const std::shared_ptr<ZTScreenshotRequest>& request);

private:
    std::shared_ptr<ZTScreenshotPicker> picker_;
};
