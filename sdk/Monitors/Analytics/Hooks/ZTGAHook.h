#pragma once

#include "Monitors/Analytics/Hooks/ZTAnalyticsLibraryHook.h"

// Google Analytics. The methods it replaces, as the library declares them in the runtime:
//   GAI            -trackerWithTrackingId:  Id(Value trackingId)  -> a started event
//   a tracker's class  -send:               void(Value hit)       -> "regular", name ""
// "send:" is replaced in the class of each tracker that "trackerWithTrackingId:" returns, once
// per class.
class ZTGAHook final : public ZTAnalyticsLibraryHook {
public:
    ZTGAHook();

    void installTrackingIDHook();
    void installSendHook(zentari::platform::runtime::Class* trackerClass);

protected:
    void installHooks() override;

private:
    void trackerRequested(const zentari::platform::Value& trackingId);
};
