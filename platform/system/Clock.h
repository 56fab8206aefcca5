#pragma once

#include <atomic>
#include <memory>

#include "platform/values/Date.h"

namespace zentari::platform {

// The wall clock. Tests install a clock of their own to control what "now" is.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const;

    static const Clock& current();
    // Installs a replacement (nullptr restores the system clock). The caller keeps it alive.
    static void setCurrent(const Clock* clock);

private:
    static std::atomic<const Clock*>& installed();
};

// A clock that stands still until told otherwise.
class FixedClock : public Clock {
public:
    explicit FixedClock(Date date) : micros_(date.microsecondsSince1970()) {}
    Date now() const override { return Date::fromMicroseconds(micros_.load()); }
    void set(Date date) { micros_.store(date.microsecondsSince1970()); }

private:
    std::atomic<int64_t> micros_;
};

}  // namespace zentari::platform
