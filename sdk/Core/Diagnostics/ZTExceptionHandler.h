#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Core/Diagnostics/ZTSentryEvent.h"
#include "Core/Diagnostics/ZTSentryLogger.h"
#include "Core/Diagnostics/ZTUncaughtException.h"

// What the SDK does with an uncaught exception: reports it to the error-collection service when its
// call stack passes through the SDK's library, and always hands a readable text of it to the log
// callback, which the console source sets to send it as the log monitor's level-7 event.
class ZTExceptionHandler {
public:
    using LogCallback = std::function<void(const std::string& text)>;
    // Sends what waits to be sent, waiting at most until the deadline; false when it gave up.
    using PendingEventsFlush = std::function<bool(std::chrono::steady_clock::time_point deadline)>;
    // How long the terminate handler waits at most for the report and the level-7 event to leave
    // before it hands on.
    static constexpr std::chrono::seconds kReportWait{3};

    // Reports through the process's reporter as it is when the exception comes.
    ZTExceptionHandler();
    // Reports through this reporter only (none when null).
    explicit ZTExceptionHandler(std::shared_ptr<ZTSentryLogger> sentryLogger);

    std::shared_ptr<ZTSentryLogger> sentryLogger() const;
    void setLogCallback(LogCallback callback);

    // The reporter of handlers made without one. The composition root sets it to a reporter that
    // follows the session's endpoint; until then it reports with the settings of no endpoint.
    static void setProcessSentryLogger(std::shared_ptr<ZTSentryLogger> sentryLogger);
    static std::shared_ptr<ZTSentryLogger> processSentryLogger();
    // How the terminate handler sends the level-7 event and whatever else waits before the process
    // ends. The composition root sets it to the gateway's flush; until then nothing is flushed.
    static void setProcessPendingEventsFlush(PendingEventsFlush flush);
    static std::shared_ptr<const PendingEventsFlush> processPendingEventsFlush();

    // `reportFinished` runs once a report was delivered or failed, or at once when none was sent.
    void handleException(const ZTUncaughtException& exception, const std::function<void()>& reportFinished = {});

    bool isZentariSDKException(const ZTUncaughtException& exception) const;
    ZTSentryEvent sentryEventForException(const ZTUncaughtException& exception) const;
    static std::string logReportMessageForException(const ZTUncaughtException& exception);
    // The file name of the SDK's own library, as call-stack lines show it.
    static std::string sdkExecutableName();

    // Installs, once per process, a terminate handler that gives the exception being thrown (if
    // any) to `handler`, flushes the pending events, waits at most kReportWait for the report and
    // the flush, then calls the terminate handler that was installed before. Later calls change
    // nothing and return false.
    static bool installTerminateHandler(std::shared_ptr<ZTExceptionHandler> handler);
    // The exception the calling thread terminates with, and the stack from the throw down.
    static std::optional<ZTUncaughtException> currentUncaughtException();

private:
    LogCallback logCallback() const;

    const bool followsProcessReporter_;
    const std::shared_ptr<ZTSentryLogger> sentryLogger_;
    mutable std::mutex callbackMutex_;
    LogCallback logCallback_;
};
