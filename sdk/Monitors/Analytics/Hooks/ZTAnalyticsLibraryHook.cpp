#include "Monitors/Analytics/Hooks/ZTAnalyticsLibraryHook.h"

#include <algorithm>

#include "Monitors/Analytics/ZTAnalyticEvent.h"
#include "Monitors/Analytics/ZTAnalyticStartedEvent.h"
#include "platform/standins/runtime/Runtime.h"

ZTAnalyticsLibraryHook::ZTAnalyticsLibraryHook(std::shared_ptr<ZTAnalyticSystemInfo> info, std::vector<std::string> classNames)
    : info_(std::move(info)), classNames_(std::move(classNames))
{
}

ZTAnalyticsLibraryHook::~ZTAnalyticsLibraryHook()
{
    if (registrationObserver_)
        zentari::platform::runtime::removeClassRegistrationObserver(registrationObserver_);
}

void ZTAnalyticsLibraryHook::install(std::shared_ptr<ZTEventsBuffer> eventsBuffer)
{
    {
        std::lock_guard lock(mutex_);
        eventsBuffer_ = std::move(eventsBuffer);
    }
    std::call_once(subscribed_, [this] {
        std::weak_ptr<ZTAnalyticsLibraryHook> weakSelf = weak_from_this();
        registrationObserver_ = zentari::platform::runtime::observeClassRegistrations([weakSelf](zentari::platform::runtime::Class* cls) {
            if (auto self = weakSelf.lock())
                self->classRegistered(cls);
        });
    });
}

std::shared_ptr<ZTEventsBuffer> ZTAnalyticsLibraryHook::eventsBuffer() const
{
    std::lock_guard lock(mutex_);
    return eventsBuffer_;
}

void ZTAnalyticsLibraryHook::classRegistered(const zentari::platform::runtime::Class* cls)
{
    if (std::find(classNames_.begin(), classNames_.end(), cls->name()) == classNames_.end())
        return;
    if (info_->resolvePrincipalClass())
        safely([this] { installHooks(); });
}

void ZTAnalyticsLibraryHook::recordStartedEvent() const
{
    record(std::make_shared<ZTAnalyticStartedEvent>(info_));
}

void ZTAnalyticsLibraryHook::recordEvent(const zentari::platform::Value& name, const std::string& type, const zentari::platform::Value& parameters) const
{
    record(std::make_shared<ZTAnalyticEvent>(info_->analyticID(), name, type, parameters));
}

void ZTAnalyticsLibraryHook::record(std::shared_ptr<const ZTSerializable> event) const
{
    if (auto buffer = eventsBuffer())
        buffer->addEvent(std::move(event));
}
