#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "Monitors/Log/LogInterceptor/ZTDDLogMessage.h"
#include "Monitors/Log/LogInterceptor/ZTLumberjackLogTransformer.h"
#include "Monitors/Log/ZTLogInterceptor.h"

// The logging-framework source: the central log method of the class "DDLog" is exchanged once per
// process, when the first source is made; from then on every message logged through it becomes a
// "system" event on the logging thread, before the framework's own implementation runs with the
// unchanged arguments. Events pass only between start and stop. A process without the class gets
// no hook.
class ZTLumberjackLogInterceptor : public ZTLogInterceptor, public std::enable_shared_from_this<ZTLumberjackLogInterceptor> {
public:
    static std::shared_ptr<ZTLumberjackLogInterceptor> make(std::shared_ptr<ZTLumberjackLogTransformer> transformer,
                                                            LogCallback callback);

    void start() override { isLogging_.store(true); }
    void stop() override { isLogging_.store(false); }
    bool isLogging() const { return isLogging_.load(); }
    LogCallback logCallback() const override;
    void setLogCallback(LogCallback callback) override;

    void logLumberjackMessage(const std::shared_ptr<const ZTLogEvent>& event) const;
    // Whether the framework's method is exchanged in this process.
    static bool isHookInstalled();

    ZTLumberjackLogInterceptor(std::shared_ptr<ZTLumberjackLogTransformer> transformer, LogCallback callback);

private:
    static void installLoggerHook();
    static void logged(const ZTDDLogMessage& message);

    std::shared_ptr<ZTLumberjackLogTransformer> logTransformer_;
    std::atomic<bool> isLogging_{false};
    mutable std::mutex callbackMutex_;
    LogCallback logCallback_;
};
