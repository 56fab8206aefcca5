#include "Monitors/Analytics/Hooks/ZTFlurryHook.h"

#include "Monitors/Analytics/Hooks/ZTGetterAnswer.h"
#include "Monitors/Analytics/Hooks/ZTSwizzleMethod.h"
#include "platform/standins/runtime/MessageSend.h"

using zentari::platform::Value;
using namespace zentari::platform::runtime;

ZTFlurryHook::ZTFlurryHook() : ZTAnalyticsLibraryHook(ZTAnalyticSystemInfo::flurryInfo(), {"Flurry"}) {}

void ZTFlurryHook::installHooks()
{
    installStartHooks();
    installLogEventHook();
    installEndTimedEventHook();
}

void ZTFlurryHook::installStartHooks()
{
    auto weak = weakHook<ZTFlurryHook>();
    Class* flurry = info()->principalClass();
    ztr_swizzle_method(Selector::named("startSession:withOptions:withSessionBuilder:"), flurry, [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& apiKey, const Value& options, const Value& builder) {
            if (auto hook = weak.lock())
                safely([&] { hook->sendStartEvent(self, options); });
            previous->call<void>(self, apiKey, options, builder);
        });
    });
    ztr_swizzle_method(Selector::named("startSession:withOptions:"), flurry, [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& apiKey, const Value& options) {
            if (auto hook = weak.lock())
                safely([&] { hook->sendStartEvent(self, options); });
            previous->call<void>(self, apiKey, options);
        });
    });
    ztr_swizzle_method(Selector::named("startSession:withSessionBuilder:"), flurry, [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& apiKey, const Value& builder) {
            if (auto hook = weak.lock())
                safely([&] { hook->sendStartEvent(self, Value()); });
            previous->call<void>(self, apiKey, builder);
        });
    });
}

void ZTFlurryHook::installLogEventHook()
{
    auto weak = weakHook<ZTFlurryHook>();
    ztr_swizzle_method(Selector::named("logEvent:withParameters:timed:"), info()->principalClass(), [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& name, const Value& parameters, bool timed) -> long {
            if (auto hook = weak.lock())
                safely([&] { hook->recordEvent(name, timed ? "timedStart" : "regular", parameters); });
            return previous->call<long>(self, name, parameters, timed);
        });
    });
}

void ZTFlurryHook::installEndTimedEventHook()
{
    auto weak = weakHook<ZTFlurryHook>();
    ztr_swizzle_method(Selector::named("endTimedEvent:withParameters:"), info()->principalClass(), [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& name, const Value& parameters) {
            if (auto hook = weak.lock())
                safely([&] { hook->recordEvent(name, "timedEnd", parameters); });
            previous->call<void>(self, name, parameters);
        });
    });
}

void ZTFlurryHook::sendStartEvent(Object* receiver, const Value& options)
{
    if (!respondsToSelector(info()->principalClass(), Selector::named("getFlurryAgentVersion")))
        return;
    Value version = answerToGetter(receiver, "getFlurryAgentVersion");
    info()->setAnalyticVersion(version.string() ? std::optional<std::string>(*version.string()) : std::nullopt);
    if (const zentari::platform::Map* given = options.map())
        info()->setCredentials(*given);
    recordStartedEvent();
}
