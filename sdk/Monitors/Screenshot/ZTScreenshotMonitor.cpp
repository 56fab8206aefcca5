#include "Monitors/Screenshot/ZTScreenshotMonitor.h"

#include <mutex>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/Screenshot/ZTScreenshotResponse.h"

std::optional<std::string> ZTScreenshotMonitor::monitorId()
{
    return ZT_SCREENSHOT_MONITOR;
}

void ZTScreenshotMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    initWithArguments(arguments, std::make_shared<ZTScreenshotPicker>());
}

void ZTScreenshotMonitor::initWithArguments(const zentari::platform::Array& arguments,
                                            std::shared_ptr<ZTScreenshotPicker> screenshotPicker)
{
    ZTMonitor::initWithArguments(arguments);
    picker_ = std::move(screenshotPicker);
    onRequest(&ZTScreenshotMonitor::handleScreenshotRequest);
}

void ZTScreenshotMonitor::handleScreenshotRequest(const std::shared_ptr<ZTScreenshotRequest>& request)
{
    // There is no screen of the process to capture and the picker is always empty, so nothing here
    // waits on the main queue: a host that drains it itself and is busy cannot hold the request.
    zentari::platform::Bytes screenshot = picker_->takeScreenshotData();
    auto size = static_cast<int>(screenshot.size());
    if (auto sender = responseSender())
        sender->respondWithObject(std::make_shared<ZTScreenshotResponse>(std::move(screenshot)), *request);
    ZT_LOG(ZTLogLevel::Routine, "SCREENSHOT-MONITOR", "Sent screenshot, size: %i", size);
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerScreenshotMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTScreenshotMonitor>()); });
}

}  // namespace
