#include "Monitors/Analytics/ZTAnalyticsObserver.h"

#include "Monitors/Analytics/Hooks/ZTAdobeHook.h"
#include "Monitors/Analytics/Hooks/ZTFirebaseHook.h"
#include "Monitors/Analytics/Hooks/ZTFlurryHook.h"
#include "Monitors/Analytics/Hooks/ZTGAHook.h"
#include "Monitors/Analytics/Hooks/ZTMixpanelHook.h"

namespace {

using Observers = std::vector<std::shared_ptr<ZTAnalyticsObserver>>;

std::shared_ptr<ZTAnalyticsObserver> observerWithHook(std::shared_ptr<ZTAnalyticsHook> hook)
{
    auto observer = std::make_shared<ZTAnalyticsObserver>(std::make_shared<ZTEventsBuffer>());
    observer->installHook(std::move(hook));
    return observer;
}

// Never released: hooks keep running until the process ends, also during its exit.
const Observers& processObservers()
{
    static const Observers* observers = new Observers{
        observerWithHook(std::make_shared<ZTFirebaseHook>()), observerWithHook(std::make_shared<ZTGAHook>()),
        observerWithHook(std::make_shared<ZTMixpanelHook>()), observerWithHook(std::make_shared<ZTFlurryHook>()),
        observerWithHook(std::make_shared<ZTAdobeHook>())};
    return *observers;
}

}  // namespace

ZTAnalyticsObserver::ZTAnalyticsObserver(std::shared_ptr<ZTEventsBuffer> eventsBuffer) : eventsBuffer_(std::move(eventsBuffer)) {}

void ZTAnalyticsObserver::buildDefaultObservers()
{
    processObservers();
}

std::vector<std::shared_ptr<ZTAnalyticsObserver>> ZTAnalyticsObserver::defaultObservers()
{
    return processObservers();
}

std::shared_ptr<ZTAnalyticsHook> ZTAnalyticsObserver::hook() const
{
    std::lock_guard lock(mutex_);
    return hook_;
}

std::shared_ptr<ZTAnalyticSystemInfo> ZTAnalyticsObserver::info() const
{
    auto current = hook();
    return current ? current->info() : nullptr;
}

void ZTAnalyticsObserver::setCallback(ZTEventsBuffer::Callback callback)
{
    eventsBuffer_->setCallback(std::move(callback));
}

void ZTAnalyticsObserver::installHook(std::shared_ptr<ZTAnalyticsHook> hook)
{
    {
        std::lock_guard lock(mutex_);
        hook_ = hook;
    }
    if (hook)
        hook->install(eventsBuffer_);
}

namespace {

// The observers hook the host's libraries as soon as this library is loaded.
__attribute__((constructor)) void buildAnalyticsObservers()
{
    ZTAnalyticsObserver::buildDefaultObservers();
}

}  // namespace
