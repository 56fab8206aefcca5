#include "platform/dispatch/DispatchClock.h"

#include "platform/dispatch/IoContextThread.h"
#include "platform/dispatch/SteadyDispatchClock.h"

namespace zentari::platform {

const std::shared_ptr<DispatchClock>& DispatchClock::steady()
{
    // Never destroyed: alarms may still fire while the process exits.
    static auto* clock = new std::shared_ptr<DispatchClock>(std::make_shared<SteadyDispatchClock>(IoContextThread::shared()));
    return *clock;
}

}  // namespace zentari::platform
