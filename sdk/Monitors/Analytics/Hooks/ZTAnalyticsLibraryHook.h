#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Monitors/Analytics/ZTAnalyticsHook.h"
#include "platform/standins/runtime/Class.h"
#include "platform/values/Value.h"

// What the five library hooks share. A hook is made with make_shared and lives for the process.
// Library classes may register with the runtime after the SDK loaded, so install() subscribes to
// the class-registration notice: whenever one of the library's classes is registered (or already
// is), the principal class is looked up again and, when present, installHooks() runs. Hooking a
// method twice does nothing, so installHooks() may run any number of times.
//
// Replacements record first and then call the implementation they replaced exactly once with the
// same arguments. Recording never throws and holds no lock while the library's code runs.
class ZTAnalyticsLibraryHook : public ZTAnalyticsHook, public std::enable_shared_from_this<ZTAnalyticsLibraryHook> {
public:
    ~ZTAnalyticsLibraryHook() override;

    void install(std::shared_ptr<ZTEventsBuffer> eventsBuffer) override;
    std::shared_ptr<ZTAnalyticSystemInfo> info() const override { return info_; }
    std::shared_ptr<ZTEventsBuffer> eventsBuffer() const;

protected:
    // classNames: the principal class first, then other classes whose registration matters.
    ZTAnalyticsLibraryHook(std::shared_ptr<ZTAnalyticSystemInfo> info, std::vector<std::string> classNames);

    virtual void installHooks() = 0;

    void recordStartedEvent() const;
    void recordEvent(const zentari::platform::Value& name, const std::string& type, const zentari::platform::Value& parameters) const;

    // This hook, held weakly, as the derived type: what replacement blocks capture.
    template <class Hook>
    std::weak_ptr<Hook> weakHook()
    {
        return std::static_pointer_cast<Hook>(shared_from_this());
    }

    // Runs the hook's own part of a replacement; whatever it throws stays here, so the library's
    // implementation still runs.
    template <class F>
    static void safely(F&& body) noexcept
    {
        try {
            body();
        } catch (...) {
        }
    }

private:
    void classRegistered(const zentari::platform::runtime::Class* cls);
    void record(std::shared_ptr<const ZTSerializable> event) const;

    const std::shared_ptr<ZTAnalyticSystemInfo> info_;
    const std::vector<std::string> classNames_;
    mutable std::mutex mutex_;
    std::shared_ptr<ZTEventsBuffer> eventsBuffer_;
    std::once_flag subscribed_;
    uint64_t registrationObserver_ = 0;
};
