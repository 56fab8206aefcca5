#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Core/ObjectMapping/ZTSerializable.h"

// A hand-over list of events between producers on any thread and one consumer. Events wait until
// the consumer sets its callback, which then gets them all at once; later events go to it one by
// one, in the order they were added.
//
// The callback never runs under the buffer's lock: consumers run host code (log and HTTP filters),
// and a host filter that takes one of the host's locks while another host thread adds an event under
// that lock would otherwise hang both. One producer at a time delivers; producers that come while it
// does leave their event for it and return at once, so the order of the buffer is kept. At most
// kMaximumHeldEvents wait: while no callback is set the oldest are dropped (the newest matter when a
// consumer comes), while a delivery runs the new ones are dropped; each time dropping starts it is
// logged once, and every dropped event goes to the drop handler (outside the lock), so a producer
// can let go of what it kept for that event.
class ZTEventsBuffer {
public:
    using Event = std::shared_ptr<const ZTSerializable>;
    using Callback = std::function<void(const std::vector<Event>&)>;
    using DropHandler = std::function<void(const Event&)>;

    static constexpr size_t kMaximumHeldEvents = 1000;

    // The callback may be set again, or added to, from inside the callback. A delivery that has
    // already started when the callback is replaced may still reach the callback it started with.
    void setCallback(Callback callback);
    void addEvent(Event event);
    size_t heldCount() const;
    // The handler must not add events to this buffer.
    void setDropHandler(DropHandler handler);

private:
    using SharedCallback = std::shared_ptr<const Callback>;
    using SharedDropHandler = std::shared_ptr<const DropHandler>;

    void deliver(std::unique_lock<std::mutex>& lock, std::vector<Event> first);
    static void logDropping(bool newest);
    static void notifyDropped(const DropHandler& handler, const Event& dropped);

    mutable std::mutex mutex_;
    SharedCallback callback_;
    SharedDropHandler dropHandler_;
    std::deque<Event> events_;
    bool delivering_ = false;
    bool dropping_ = false;
};
