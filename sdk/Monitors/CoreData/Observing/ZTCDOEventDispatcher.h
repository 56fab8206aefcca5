#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Monitors/CoreData/Observing/ZTCoreDataEvent.h"
#include "platform/standins/runtime/Object.h"
#include "platform/values/Error.h"

// Routes the observation hooks' events to the handlers the Core Data monitor installs, by event
// class name, else to its fallback. While neither exists, events are kept (the newest
// kMaximumKeptEvents) and delivered when a handler for their class is added. One mutex guards the
// tables and the list; handlers are always called with it released, on the raising thread.
class ZTCDOEventDispatcher {
public:
    using Handler = std::function<void(const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender)>;

    static constexpr size_t kMaximumKeptEvents = 1000;

    static ZTCDOEventDispatcher& defaultDispatcher();

    void processEvent(const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender);
    // Stores the call's error through the caller's out-argument (when one was given: nothing when
    // the call set none), and raises a failure event when success is false.
    void handleOutError(zentari::platform::Error* outError, const std::optional<zentari::platform::Error>& proxyError, zentari::platform::runtime::Object* sender,
                        bool success);

    void addHandler(Handler handler, const std::string& eventType);
    void addFallbackHandler(Handler handler);
    void removeHandlers();
    void dequeueEvents();

    size_t keptEventCount() const;

private:

    void enqueueEvent(const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender);
    bool shouldEnqueueEvent() const;
    std::vector<Handler> handlersFor(const ZTCoreDataEvent& event) const;
    static void callHandlers(const std::vector<Handler>& handlers, const std::shared_ptr<ZTCoreDataEvent>& event,
                             const zentari::platform::runtime::Id& sender);

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Handler>> handlers_;
    Handler fallbackHandler_;
    std::deque<std::shared_ptr<ZTCoreDataEvent>> events_;
};
