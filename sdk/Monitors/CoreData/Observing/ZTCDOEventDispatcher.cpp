#include "Monitors/CoreData/Observing/ZTCDOEventDispatcher.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Monitors/CoreData/Observing/ZTCDFailureEvent.h"

ZTCDOEventDispatcher& ZTCDOEventDispatcher::defaultDispatcher()
{
    static ZTCDOEventDispatcher* dispatcher = new ZTCDOEventDispatcher;
    return *dispatcher;
}

void ZTCDOEventDispatcher::processEvent(const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender)
{
    if (!event)
        return;
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(mutex_);
        enqueueEvent(event, sender);
        handlers = handlersFor(*event);
    }
    callHandlers(handlers, event, sender);
}

void ZTCDOEventDispatcher::handleOutError(zentari::platform::Error* outError, const std::optional<zentari::platform::Error>& proxyError,
                                          zentari::platform::runtime::Object* sender, bool success)
{
    if (outError && proxyError)
        *outError = *proxyError;
    // What the platform raises as an exception unwinds past the replacement: no failure event.
    if (success || (proxyError && proxyError->isRaised()))
        return;
    zentari::platform::runtime::Id strongSender = sender ? sender->retain() : nullptr;
    processEvent(std::make_shared<ZTCDFailureEvent>(proxyError, sender), strongSender);
}

void ZTCDOEventDispatcher::addHandler(Handler handler, const std::string& eventType)
{
    if (!handler)
        return;
    {
        std::lock_guard lock(mutex_);
        handlers_[eventType].push_back(std::move(handler));
    }
    dequeueEvents();
}

void ZTCDOEventDispatcher::addFallbackHandler(Handler handler)
{
    {
        std::lock_guard lock(mutex_);
        if (!fallbackHandler_) {
            fallbackHandler_ = std::move(handler);
            return;
        }
    }
    ZT_LOG(ZTLogLevel::Warning, "CD-MONITOR", "Attempt to install fallback handler twice. Dispatcher misuse or lifetime issue.");
}

void ZTCDOEventDispatcher::removeHandlers()
{
    std::lock_guard lock(mutex_);
    handlers_.clear();
    fallbackHandler_ = nullptr;
}

void ZTCDOEventDispatcher::dequeueEvents()
{
    std::vector<std::pair<std::shared_ptr<ZTCoreDataEvent>, std::vector<Handler>>> deliveries;
    {
        std::lock_guard lock(mutex_);
        for (auto it = events_.begin(); it != events_.end();) {
            auto found = handlers_.find((*it)->className());
            if (found == handlers_.end()) {
                ++it;
                continue;
            }
            deliveries.emplace_back(*it, found->second);
            it = events_.erase(it);
        }
    }
    for (const auto& [event, handlers] : deliveries)
        callHandlers(handlers, event, event->sender());
}

size_t ZTCDOEventDispatcher::keptEventCount() const
{
    std::lock_guard lock(mutex_);
    return events_.size();
}

void ZTCDOEventDispatcher::enqueueEvent(const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender)
{
    if (!shouldEnqueueEvent())
        return;
    event->setSender(sender);
    if (events_.size() == kMaximumKeptEvents)
        events_.pop_front();
    events_.push_back(event);
}

bool ZTCDOEventDispatcher::shouldEnqueueEvent() const
{
    return handlers_.empty() && !fallbackHandler_;
}

std::vector<ZTCDOEventDispatcher::Handler> ZTCDOEventDispatcher::handlersFor(const ZTCoreDataEvent& event) const
{
    auto found = handlers_.find(event.className());
    if (found != handlers_.end())
        return found->second;
    if (fallbackHandler_)
        return {fallbackHandler_};
    return {};
}

void ZTCDOEventDispatcher::callHandlers(const std::vector<Handler>& handlers, const std::shared_ptr<ZTCoreDataEvent>& event,
                                        const zentari::platform::runtime::Id& sender)
{
    for (const auto& handler : handlers) {
        try {
            handler(event, sender);
        } catch (...) {
            // A handler's fault must not reach the host's Core Data call.
        }
    }
}
