#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Core/ObjectMapping/ZTSerializable.h"

// A hand-over list of events between producers on any thread and one consumer. Events wait until
// the consumer sets its callback, which then gets them all at once; later events go to it one by
// one. While no callback is set at most kMaximumHeldEvents wait, the oldest dropped first.
class ZTEventsBuffer {
public:
    using Event = std::shared_ptr<const ZTSerializable>;
    using Callback = std::function<void(const std::vector<Event>&)>;

    static constexpr size_t kMaximumHeldEvents = 1000;

    // The callback runs under the buffer's lock, which is re-entrant.
    void setCallback(Callback callback);
    void addEvent(Event event);
    size_t heldCount() const;

private:
    mutable std::recursive_mutex mutex_;
    Callback callback_;
    std::deque<Event> events_;
    bool dropping_ = false;
};
