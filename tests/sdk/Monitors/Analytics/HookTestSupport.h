#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Monitors/Analytics/ZTAnalyticsObserver.h"
#include "platform/standins/runtime/Object.h"
#include "tests/sdk/Monitors/Analytics/AnalyticsWireForm.h"

namespace zt::test {

// What the fake libraries' own implementations were called with, in call order.
class LibraryCalls {
public:
    static LibraryCalls& shared()
    {
        static LibraryCalls calls;
        return calls;
    }

    void add(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    std::vector<std::string> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

inline std::string text(const zentari::platform::Value& value)
{
    return value.isAbsent() ? "nil" : value.description();
}

inline zentari::platform::Value objectValue(const zentari::platform::runtime::Id& object)
{
    return zentari::platform::Value(std::shared_ptr<const zentari::platform::Object>(object));
}

// Takes what the default observers' hooks record while a test runs.
class HookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LibraryCalls::shared().take();
        for (const auto& observer : ZTAnalyticsObserver::defaultObservers())
            observer->setCallback([this](const std::vector<ZTEventsBuffer::Event>& events) {
                std::lock_guard lock(mutex_);
                events_.insert(events_.end(), events.begin(), events.end());
            });
        takeEvents();
    }

    void TearDown() override
    {
        for (const auto& observer : ZTAnalyticsObserver::defaultObservers())
            observer->setCallback([](const std::vector<ZTEventsBuffer::Event>&) {});
    }

    // {"payloadId", "wire"} of each event recorded since the last call, in recording order.
    std::vector<zentari::platform::Value> takeEvents()
    {
        std::lock_guard lock(mutex_);
        return wireForms(std::exchange(events_, {}));
    }

    static std::vector<std::string> takeCalls() { return LibraryCalls::shared().take(); }

    static zentari::platform::Value event(const std::string& id, const zentari::platform::Value& name, const std::string& type,
                                 const zentari::platform::Value& parameters)
    {
        return zentari::platform::Map{
            {"payloadId", "event"},
            {"wire", zentari::platform::Map{{"analyticId", id}, {"name", name}, {"type", type}, {"parameters", parameters}}}};
    }

    static zentari::platform::Value started(const std::string& id, const zentari::platform::Value& version, const zentari::platform::Value& credentials)
    {
        return zentari::platform::Map{{"payloadId", "analytic-started"},
                             {"wire", zentari::platform::Map{{"info", zentari::platform::Map{{"analyticId", id},
                                                                           {"version", version},
                                                                           {"credentials", credentials}}}}}};
    }

private:
    std::mutex mutex_;
    std::vector<ZTEventsBuffer::Event> events_;
};

}  // namespace zt::test
