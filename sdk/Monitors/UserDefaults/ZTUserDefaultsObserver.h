#pragma once

#include <memory>

#include "Core/Monitors/ZTEventsBuffer.h"
#include "platform/standins/runtime/Object.h"

// Collects what the defaults hooks see, for the whole process, in an events buffer that holds it
// until the monitor sets its callback. Only writes through the standard defaults object count.
class ZTUserDefaultsObserver {
public:
    // Made once, with a new buffer.
    static const std::shared_ptr<ZTUserDefaultsObserver>& defaultObserver();

    explicit ZTUserDefaultsObserver(std::shared_ptr<ZTEventsBuffer> eventsBuffer) : eventsBuffer_(std::move(eventsBuffer)) {}

    const std::shared_ptr<ZTEventsBuffer>& eventsBuffer() const { return eventsBuffer_; }
    void setCallback(ZTEventsBuffer::Callback callback);
    // Adds the event to the buffer when senderAllowed accepts the sender.
    void trackEvent(ZTEventsBuffer::Event event, const zentari::platform::runtime::Object* sender);
    // True exactly when the sender is the standard defaults object itself.
    bool senderAllowed(const zentari::platform::runtime::Object* sender) const;

private:
    std::shared_ptr<ZTEventsBuffer> eventsBuffer_;
};
