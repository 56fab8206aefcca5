#include "Monitors/Analytics/Hooks/ZTGAHook.h"

#include "Monitors/Analytics/Hooks/ZTSwizzleMethod.h"

using zentari::platform::Map;
using zentari::platform::Value;
using namespace zentari::platform::runtime;

ZTGAHook::ZTGAHook() : ZTAnalyticsLibraryHook(ZTAnalyticSystemInfo::googleAnalyticsInfo(), {"GAI"}) {}

void ZTGAHook::installHooks()
{
    installTrackingIDHook();
}

void ZTGAHook::installTrackingIDHook()
{
    auto weak = weakHook<ZTGAHook>();
    ztr_swizzle_method(Selector::named("trackerWithTrackingId:"), info()->principalClass(), [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& trackingId) -> Id {
            auto hook = weak.lock();
            if (hook)
                safely([&] { hook->trackerRequested(trackingId); });
            Id tracker = previous->call<Id>(self, trackingId);
            if (hook && tracker)
                safely([&] { hook->installSendHook(tracker->getClass()); });
            return tracker;
        });
    });
}

void ZTGAHook::installSendHook(Class* trackerClass)
{
    auto weak = weakHook<ZTGAHook>();
    ztr_swizzle_method(Selector::named("send:"), trackerClass, [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& hit) {
            if (auto hook = weak.lock())
                safely([&] { hook->recordEvent("", "regular", hit); });
            previous->call<void>(self, hit);
        });
    });
}

void ZTGAHook::trackerRequested(const Value& trackingId)
{
    info()->setCredentials(Map{{"trackingId", trackingId.isNil() ? Value("") : trackingId}});
    recordStartedEvent();
}
