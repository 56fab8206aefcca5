/*
 * Turns the exception that ends the process into an error report, a text for the log callback and
 * a last flush of pending events. The terminate handler captures the type, reason and return
 * addresses on the dying thread, then hands them to a detached thread that adds symbols, calls
 * handleException and flushes. The dying thread waits for a limited time and passes control to the
 * previous terminate handler, or aborts. The reporter and the flush sit in process-wide atomic
 * slots that can be replaced at any time, whereas the terminate handler and its target are set
 * once.
 */
#include "Core/Diagnostics/ZTExceptionHandler.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <thread>

#include "Core/Utilities/ZTAtomicSharedPointer.h"
#include "Core/Utilities/ZTStackFrame.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/system/CallStackSymbols.h"
#include "platform/system/Clock.h"

namespace {

// Asks the dynamic loader which loaded image holds the address and keeps the part after the last
// slash: "/usr/lib/libfoo.so.2" gives "libfoo.so.2". Empty when the address belongs to no known
// image.
std::string imageName(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return "";
    const char* slash = std::strrchr(info.dli_fname, '/');
    return slash ? slash + 1 : info.dli_fname;
}

// The C++ runtime and the sanitizers' runtimes sit between a throw and the terminate handler.
bool isRuntimeImage(std::string_view name)
{
    // Prefixes are compared because the file names go on with a version, as in "libstdc++.so.6".
    for (std::string_view prefix : {"libstdc++", "libgcc_s", "libasan", "libubsan", "libtsan", "liblsan"})
        if (name.starts_with(prefix))
            return true;
    return false;
}

// The stack as the terminate handler sees it, without the frames of the handler and of the runtime's
// terminate path above the throw.
std::vector<uintptr_t> stackFromThrow()
{
    std::vector<uintptr_t> addresses = zentari::platform::CallStackSymbols::returnAddresses();
    const std::string sdk = ZTExceptionHandler::sdkExecutableName();
    // The stack walker may be linked into another image than this code, so its image is looked up
    // as well and skipped along with the SDK's.
    const std::string platformImage = imageName(reinterpret_cast<const void*>(&zentari::platform::CallStackSymbols::returnAddresses));
    size_t first = 0;
    // Drops only the unbroken run of handler frames at the top. For sdk, sdk, libstdc++, sdk, app
    // it stops at libstdc++, and the loop after it drops that one, leaving sdk, app. The order
    // matters: skipping every SDK frame would hide a throw made inside the SDK, and
    // isZentariSDKException would then miss it.
    while (first < addresses.size()) {
        std::string name = imageName(reinterpret_cast<const void*>(addresses[first]));
        if (name != sdk && name != platformImage)
            break;
        ++first;
    }
    while (first < addresses.size() && isRuntimeImage(imageName(reinterpret_cast<const void*>(addresses[first]))))
        ++first;
    return {addresses.begin() + static_cast<std::ptrdiff_t>(first), addresses.end()};
}

std::optional<std::string> currentExceptionTypeName()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return std::nullopt;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    // Falls back to the mangled name when demangling fails. The text is copied before the buffer,
    // which __cxa_demangle allocates with malloc, is freed; freeing null is allowed.
    std::string name = (status == 0 && demangled) ? demangled : type->name();
    std::free(demangled);
    return name;
}

std::optional<std::string> reasonOf(const std::exception_ptr& exception)
{
    // An exception_ptr gives no direct access to its object, so it is rethrown and caught by base
    // class. Something like a thrown int has no what() and gives nullopt.
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
    }
    return std::nullopt;
}

std::string textOrEmpty(const std::optional<std::string>& text)
{
    // A missing text and an empty one read the same in the log.
    return text && !text->empty() ? *text : "<empty>";
}

std::string addressText(uintptr_t address)
{
    char text[32];
    // Pads to 16 hex digits, so 0x7f00 becomes "0x0000000000007f00": 18 characters and the
    // terminator, well within the buffer.
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(address));
    return text;
}

std::terminate_handler previousTerminateHandler = nullptr;
// Points to a heap copy that is never deleted, so static destruction at exit cannot take the
// handler away from a late terminate.
std::shared_ptr<ZTExceptionHandler>* installedHandler = nullptr;

// What the terminating thread itself can learn of the exception without taking any lock of the SDK:
// its type, its reason and the return addresses. The symbol lines are made later, elsewhere.
std::optional<ZTUncaughtException> capturedException()
{
    // Null when terminate was called with no exception in flight, for example by destroying a
    // joinable std::thread; there is then nothing to report.
    std::exception_ptr current = std::current_exception();
    if (!current)
        return std::nullopt;
    ZTUncaughtException exception;
    exception.name = currentExceptionTypeName();
    exception.reason = reasonOf(current);
    exception.callStackReturnAddresses = stackFromThrow();
    return exception;
}

void addSymbols(ZTUncaughtException& exception)
{
    if (exception.callStackReturnAddresses)
        exception.callStackSymbols = zentari::platform::CallStackSymbols::lines(*exception.callStackReturnAddresses);
}

// On a thread of its own: the report, the level-7 event, and the flush of the events that wait to be
// sent, all before the deadline if they can.
void reportAndFlush(const std::shared_ptr<ZTExceptionHandler>& handler, ZTUncaughtException exception,
                    std::chrono::steady_clock::time_point deadline)
{
    // Must come before handleException: whether the exception concerns the SDK is decided from the
    // symbol lines alone.
    addSymbols(exception);
    auto report = zentari::platform::DispatchGroup::make();
    // Balanced by the callback passed to handleException, which calls it itself if no report was
    // sent. The callback shares ownership of the group, so a completion that comes after the wait
    // below has ended still finds it alive.
    report->enter();
    handler->handleException(exception, [report] { report->leave(); });
    // Runs after handleException so that an event queued by the log callback can be part of the
    // flush.
    if (auto flush = ZTExceptionHandler::processPendingEventsFlush())
        (*flush)(deadline);
    // The flush and the report share one deadline: if the flush took 2 of the 3 seconds, the
    // report gets the 1 that is left.
    report->wait(std::chrono::duration_cast<zentari::platform::DispatchClock::Duration>(deadline - std::chrono::steady_clock::now()));
}

// Everything that may take a lock of the SDK runs on another thread, and the terminating thread waits
// for it a bounded time: should the terminating thread itself hold a lock that the work needs, the
// process goes on to its end at the deadline instead of hanging.
void reportCurrentException()
{
    // Has to happen on this thread, since both the current exception and the stack belong to it.
    auto exception = capturedException();
    if (!exception || !installedHandler)
        return;
    const auto deadline = std::chrono::steady_clock::now() + ZTExceptionHandler::kReportWait;
    auto done = zentari::platform::DispatchGroup::make();
    done->enter();
    // Detached because a join could block without limit. The thread owns or shares everything it
    // uses, so it may keep running after the wait below has timed out.
    std::thread([handler = *installedHandler, exception = std::move(*exception), deadline, done]() mutable {
        // An exception leaving a thread function calls terminate again, which would end the
        // process from this thread. Swallowing it also makes sure that leave() is reached and the
        // waiting thread is released.
        try {
            reportAndFlush(handler, std::move(exception), deadline);
        } catch (...) {
        }
        done->leave();
    }).detach();
    done->wait(ZTExceptionHandler::kReportWait);
}

[[noreturn]] void terminateWithReport()
{
    static std::atomic<bool> entered{false};
    // Only the first thread to get here reports. A second one, or a terminate raised by the
    // reporting itself, goes straight on to the previous handler.
    if (!entered.exchange(true)) {
        try {
            reportCurrentException();
        } catch (...) {
        }
    }
    if (previousTerminateHandler)
        previousTerminateHandler();
    // Reached when there is no previous handler or when it returns; a terminate handler must not
    // return.
    std::abort();
}

}  // namespace

namespace {

// Never destroyed: the terminate handler may run while the process exits.
ZTAtomicSharedPointer<ZTSentryLogger>& processReporterSlot()
{
    static auto* slot = new ZTAtomicSharedPointer<ZTSentryLogger>(std::make_shared<ZTSentryLogger>(
        [] { return ZTSentryCredentials::forEndpoint(ZTEndpointEnvironmentNone); }, std::make_shared<ZTSentryLogSanitizer>(),
        ZTSentryLogger::Options{}));
    return *slot;
}

ZTAtomicSharedPointer<const ZTExceptionHandler::PendingEventsFlush>& pendingEventsFlushSlot()
{
    static auto* slot = new ZTAtomicSharedPointer<const ZTExceptionHandler::PendingEventsFlush>();
    return *slot;
}

}  // namespace

ZTExceptionHandler::ZTExceptionHandler() : followsProcessReporter_(true) {}

ZTExceptionHandler::ZTExceptionHandler(std::shared_ptr<ZTSentryLogger> sentryLogger)
    : followsProcessReporter_(false), sentryLogger_(std::move(sentryLogger))
{
}

std::shared_ptr<ZTSentryLogger> ZTExceptionHandler::sentryLogger() const
{
    // The flag is separate from the pointer because a null sentryLogger_ has its own meaning: this
    // handler has no reporter and must not fall back to the process's.
    return followsProcessReporter_ ? processSentryLogger() : sentryLogger_;
}

void ZTExceptionHandler::setProcessPendingEventsFlush(PendingEventsFlush flush)
{
    // An empty function is stored as null, so whoever loads a non-null pointer can call it without
    // a further test.
    pendingEventsFlushSlot().store(flush ? std::make_shared<const PendingEventsFlush>(std::move(flush)) : nullptr);
}

std::shared_ptr<const ZTExceptionHandler::PendingEventsFlush> ZTExceptionHandler::processPendingEventsFlush()
{
    // The returned pointer shares ownership, so a flush in progress stays valid even if another
    // one is set meanwhile.
    return pendingEventsFlushSlot().load();
}

void ZTExceptionHandler::setProcessSentryLogger(std::shared_ptr<ZTSentryLogger> sentryLogger)
{
    processReporterSlot().store(std::move(sentryLogger));
}

std::shared_ptr<ZTSentryLogger> ZTExceptionHandler::processSentryLogger()
{
    return processReporterSlot().load();
}

void ZTExceptionHandler::setLogCallback(LogCallback callback)
{
    std::lock_guard lock(callbackMutex_);
    logCallback_ = std::move(callback);
}

ZTExceptionHandler::LogCallback ZTExceptionHandler::logCallback() const
{
    // Hands out a copy so that the callback runs without the mutex held; a callback that calls
    // setLogCallback would otherwise deadlock.
    std::lock_guard lock(callbackMutex_);
    return logCallback_;
}

void ZTExceptionHandler::handleException(const ZTUncaughtException& exception, const std::function<void()>& reportFinished)
{
    // Records who owes the call to reportFinished: the reporter once logSentryEvent has returned
    // true, this method otherwise. It lives outside the try block, so if the log callback throws
    // after a report was accepted, reportFinished is not called a second time from here.
    bool sent = false;
    try {
        auto reporter = sentryLogger();
        if (reporter && isZentariSDKException(exception)) {
            ZTSentryEvent event = sentryEventForException(exception);
            sent = reporter->logSentryEvent(event, reportFinished);
        }
        if (auto callback = logCallback())
            callback(logReportMessageForException(exception));
    } catch (...) {
    }
    if (!sent && reportFinished)
        reportFinished();
}

std::string ZTExceptionHandler::sdkExecutableName()
{
    // The function looks up its own address, which yields the image this code is linked into, and
    // does so once.
    static const std::string name = imageName(reinterpret_cast<const void*>(&ZTExceptionHandler::sdkExecutableName));
    return name;
}

bool ZTExceptionHandler::isZentariSDKException(const ZTUncaughtException& exception) const
{
    const std::string name = sdkExecutableName();
    // An empty name is found in every string, so without this test any exception would count as
    // the SDK's. Missing symbols mean false, even when return addresses are present.
    if (name.empty() || !exception.callStackSymbols)
        return false;
    for (const auto& line : *exception.callStackSymbols)
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

ZTSentryEvent ZTExceptionHandler::sentryEventForException(const ZTUncaughtException& exception) const
{
    auto reporter = sentryLogger();
    ZTSentryEvent event = reporter ? ZTSentryEvent(ZTSentrySeverityFatal, reporter->contextSources()) : ZTSentryEvent(ZTSentrySeverityFatal);
    event.setTags(ZTSentryEvent::Tags{{"Module", "CORE"}});
    event.setTimestamp(zentari::platform::Clock::current().now());
    // The reason goes first and the type name second.
    event.setExceptions({ZTSentryException(exception.reason, exception.name)});
    std::vector<ZTSentryFrame> frames;
    const auto& lines = exception.callStackSymbols.value_or(std::vector<std::string>{});
    const auto& addresses = exception.callStackReturnAddresses.value_or(std::vector<uintptr_t>{});
    for (size_t i = 0; i < lines.size(); ++i) {
        ZTStackFrame parsed(lines[i]);
        ZTSentryFrame frame;
        frame.setSymbolAddress(parsed.address());
        frame.setFunction(parsed.callSignature());
        frame.setPackage(parsed.framework());
        // Lines and addresses are matched by index; if there are fewer addresses, the remaining
        // frames simply carry none.
        if (i < addresses.size())
            frame.setInstructionAddress(addressText(addresses[i]));
        frames.push_back(std::move(frame));
    }
    // The captured stack begins at the throw, while Sentry expects the oldest call first, so
    // thrower, caller, main is sent as main, caller, thrower.
    event.setStacktrace(ZTSentryStacktrace({frames.rbegin(), frames.rend()}, {}));
    return event;
}

std::string ZTExceptionHandler::logReportMessageForException(const ZTUncaughtException& exception)
{
    std::string text = "[Uncaught NSException]";
    text += "\nname: " + textOrEmpty(exception.name);
    text += "\nreason: " + textOrEmpty(exception.reason);
    text += "\n\ncall stack symbols:\n";
    if (!exception.callStackSymbols) {
        text += "<empty>";
    } else {
        // A list that is present but empty adds nothing here, whereas an absent one is shown as
        // "<empty>".
        for (size_t i = 0; i < exception.callStackSymbols->size(); ++i)
            text += (i ? "\n" : "") + (*exception.callStackSymbols)[i];
    }
    text += "\n\ncall stack return addresses:\n";
    if (!exception.callStackReturnAddresses) {
        text += "<empty>";
    } else {
        // Addresses are written in decimal here, unlike in the event: 0x10 appears as 16.
        for (size_t i = 0; i < exception.callStackReturnAddresses->size(); ++i)
            text += (i ? ",\n" : "") + std::to_string((*exception.callStackReturnAddresses)[i]);
    }
    return text;
}

std::optional<ZTUncaughtException> ZTExceptionHandler::currentUncaughtException()
{
    // Meant for the thread that is handling the exception. Unlike the terminate path, it resolves
    // the symbols at once on that same thread.
    auto exception = capturedException();
    if (exception)
        addSymbols(*exception);
    return exception;
}

bool ZTExceptionHandler::installTerminateHandler(std::shared_ptr<ZTExceptionHandler> handler)
{
    static std::once_flag once;
    bool installed = false;
    std::call_once(once, [&] {
        // Set before the terminate handler is installed, so that the handler cannot run and find
        // it null.
        installedHandler = new std::shared_ptr<ZTExceptionHandler>(std::move(handler));
        previousTerminateHandler = std::set_terminate(&terminateWithReport);
        installed = true;
    });
    // Stays false for a caller whose lambda was not run; the handler it passed is then dropped.
    return installed;
}
