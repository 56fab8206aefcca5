/*
 * Feeds the messages of a logging framework found at run time into a log callback by wrapping its
 * log method. Making a source records it as the process-wide current one and then tries, once, to
 * install the wrapper. The wrapper holds no source: for each message it looks up the current one,
 * has that source's transformer build the event and passes it to the callback. One process-wide
 * lock guards the current source, and a lock in each source guards its callback.
 */
#include "Monitors/Log/LogInterceptor/ZTLumberjackLogInterceptor.h"

#include <atomic>

#include "Monitors/Analytics/Hooks/ZTSwizzleMethod.h"
#include "platform/standins/runtime/DDLog.h"
#include "platform/standins/runtime/Runtime.h"

using zentari::platform::Value;
using namespace zentari::platform::runtime;

namespace {

using LogSignature = void(bool, Value, unsigned long, unsigned long, long, const char*, const char*, unsigned long, Value);

std::atomic<bool>& hookInstalled()
{
    static std::atomic<bool> installed{false};
    return installed;
}

// The most recently made source receives the hook's messages, so a log monitor made again (after
// the first one went) still gets them.
struct CurrentInterceptor {
    std::mutex mutex;
    // Weak, because the hook stays in place after a source is gone; the owner alone decides how
    // long a source lives.
    std::weak_ptr<ZTLumberjackLogInterceptor> interceptor;
};

CurrentInterceptor& current()
{
    // Allocated and never deleted, so a message logged while static objects are being destroyed
    // still finds a live mutex.
    static auto* state = new CurrentInterceptor;
    return *state;
}

}  // namespace

ZTLumberjackLogInterceptor::ZTLumberjackLogInterceptor(std::shared_ptr<ZTLumberjackLogTransformer> transformer, LogCallback callback)
    : logTransformer_(std::move(transformer)), logCallback_(std::move(callback))
{
}

std::shared_ptr<ZTLumberjackLogInterceptor> ZTLumberjackLogInterceptor::make(std::shared_ptr<ZTLumberjackLogTransformer> transformer,
                                                                              LogCallback callback)
{
    auto interceptor = std::make_shared<ZTLumberjackLogInterceptor>(std::move(transformer), std::move(callback));
    {
        std::lock_guard lock(current().mutex);
        // Recorded before the hook is installed, so that the first message through the hook
        // already finds this source.
        current().interceptor = interceptor;
    }
    static std::once_flag once;
    std::call_once(once, installLoggerHook);
    return interceptor;
}

ZTLogInterceptor::LogCallback ZTLumberjackLogInterceptor::logCallback() const
{
    std::lock_guard lock(callbackMutex_);
    // Returns a copy made under the lock; the caller invokes it unlocked, so a callback may itself
    // replace the callback without a deadlock.
    return logCallback_;
}

void ZTLumberjackLogInterceptor::setLogCallback(LogCallback callback)
{
    std::lock_guard lock(callbackMutex_);
    logCallback_ = std::move(callback);
}

void ZTLumberjackLogInterceptor::logLumberjackMessage(const std::shared_ptr<const ZTLogEvent>& event) const
{
    if (!isLogging())
        return;
    if (auto callback = logCallback())
        callback(event);
}

bool ZTLumberjackLogInterceptor::isHookInstalled()
{
    return hookInstalled().load();
}

void ZTLumberjackLogInterceptor::installLoggerHook()
{
    Class* cls = lookUpClass(DDLog::kClassName);
    if (!cls)
        return;
    bool installed = ztr_swizzle_method(Selector::named(DDLog::kLogSelector), cls, [](Imp previous) {
        return makeImp([previous](Object* self, bool asynchronous, const Value& message, unsigned long level, unsigned long flag,
                                  long context, const char* file, const char* function, unsigned long line, const Value& tag) {
            // A message value that holds no string gives an event with an empty body instead of
            // being dropped.
            logged(ZTDDLogMessage(message.string() ? *message.string() : std::string(), flag, file, line, tag));
            previous->call<LogSignature>(self, asynchronous, message, level, flag, context, file, function, line, tag);
        });
    });
    hookInstalled().store(installed);
}

void ZTLumberjackLogInterceptor::logged(const ZTDDLogMessage& message)
{
    std::shared_ptr<ZTLumberjackLogInterceptor> interceptor;
    {
        std::lock_guard lock(current().mutex);
        // The lock covers only this lookup, so code run for the event may log or make a source
        // without a deadlock. The strong pointer keeps the source alive until the event is
        // delivered.
        interceptor = current().interceptor.lock();
    }
    // Tested before the transform, so a stopped source costs no formatting; the second test in
    // logLumberjackMessage catches a stop that comes in between.
    if (interceptor && interceptor->isLogging())
        interceptor->logLumberjackMessage(interceptor->logTransformer_->logEventFromMessage(message));
}
