#include "Monitors/HTTP/Observer/ZTNetworkDelegateHooks.h"

#include <array>
#include <initializer_list>
#include <mutex>
#include <unordered_set>

#include "Monitors/HTTP/Observer/ZTHTTPUtility.h"
#include "Monitors/HTTP/Observer/ZTNetworkObserver.h"
#include "Monitors/HTTP/Observer/ZTNetworkReentryGuard.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "platform/standins/runtime/Implementation.h"
#include "platform/standins/runtime/Method.h"
#include "platform/standins/runtime/Protocol.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/standins/urlloading/URLLoadingDelegates.h"

using zentari::platform::Bytes;
using zentari::platform::Error;
using zentari::platform::URLLoadingDelegates;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Imp;
using zentari::platform::runtime::Object;
using zentari::platform::runtime::Protocol;
using zentari::platform::runtime::Selector;
using zentari::platform::runtime::TypeEncoding;

namespace {

using D = URLLoadingDelegates;

// The delegate methods whose own implementation marks a class as a URL-loading delegate.
constexpr std::array kDelegateSelectors{
    D::ConnectionDidFailWithError::kSelector,     D::ConnectionDidReceiveResponse::kSelector,
    D::ConnectionDidReceiveData::kSelector,       D::ConnectionDidFinishLoading::kSelector,
    D::ConnectionWillSendRequest::kSelector,      D::TaskDidCompleteWithError::kSelector,
    D::TaskWillPerformHTTPRedirection::kSelector, D::TaskDidFinishCollectingMetrics::kSelector,
    D::DataTaskDidReceiveResponse::kSelector,     D::DataTaskDidBecomeDownloadTask::kSelector,
    D::DataTaskDidReceiveData::kSelector,         D::DidFinishDownloadingToURL::kSelector,
    D::DidWriteData::kSelector,
};

ZTNetworkObserver& observer()
{
    return ZTNetworkObserver::shared();
}

bool capturing()
{
    return ZTHTTPCaptureSwitch::isEnabled();
}

// The method's encoding as the first protocol that declares it gives it, optional or required.
template <class Method>
TypeEncoding encodingFrom(std::initializer_list<const Protocol*> protocols)
{
    Selector selector = D::selector<Method>();
    for (const Protocol* protocol : protocols) {
        if (!protocol)
            continue;
        if (auto optional = protocol->methodDescription(selector, false, true))
            return optional->typeEncoding;
        if (auto required = protocol->methodDescription(selector, true, true))
            return required->typeEncoding;
    }
    return TypeEncoding();
}

struct Ignore {
    template <class... A>
    void operator()(const A&...) const
    {
    }
};

// A delegate method that records and returns nothing. Exchanged: with capture on, the record once
// (however the host's implementations nest), then the host's method; with capture off, the host's
// method after `whenOff`. Added: the record alone.
template <class Method, class Record, class WhenOff = Ignore>
void hookRecording(Class* cls, const TypeEncoding& encoding, Record record, WhenOff whenOff = {})
{
    using Signature = typename Method::Signature;
    const Selector selector = D::selector<Method>();
    ZTHTTPUtility::replaceImplementationOfSelector(
        cls, Method::kSelector, encoding,
        [record, whenOff, selector](Imp previous) {
            return zentari::platform::runtime::makeImp<Signature>([record, whenOff, selector, previous](Object* self, const auto&... args) {
                if (!capturing()) {
                    whenOff(args...);
                    previous->call<Signature>(self, args...);
                    return;
                }
                ZTNetworkReentryGuard::sniffWithoutDuplication(
                    self, selector, [&] { record(args...); }, [&] { previous->call<Signature>(self, args...); });
            });
        },
        [record, whenOff] {
            return zentari::platform::runtime::makeImp<Signature>([record, whenOff](Object*, const auto&... args) {
                if (capturing())
                    record(args...);
                else
                    whenOff(args...);
            });
        });
}

// The fourteen hooks of one class: respondsToSelector:, the five connection methods, then the
// session task, data and download methods.
void installHooks(Class* cls)
{
    const Protocol* connection = D::connectionDelegate();
    const Protocol* connectionData = D::connectionDataDelegate();
    const Protocol* task = D::sessionTaskDelegate();
    const Protocol* data = D::sessionDataDelegate();
    const Protocol* download = D::sessionDownloadDelegate();

    // A class that decides itself what it answers still says yes to the response method, which it
    // now has.
    const Selector respondsToSelector = Selector::named("respondsToSelector:");
    if (zentari::platform::runtime::Method* own = cls->ownMethod(respondsToSelector)) {
        const Selector response = D::selector<D::DataTaskDidReceiveResponse>();
        ZTHTTPUtility::replaceImplementationOfSelector(
            cls, "respondsToSelector:", own->typeEncoding(),
            [response](Imp previous) {
                return zentari::platform::runtime::makeImp([previous, response](Object* self, Selector selector) -> bool {
                    return selector == response || previous->call<bool(Selector)>(self, selector);
                });
            },
            nullptr);
    }

    hookRecording<D::ConnectionDidFailWithError>(
        cls, encodingFrom<D::ConnectionDidFailWithError>({connection}),
        [](const Id& connection, const Error& error) { observer().connectionDidFailWithError(connection, error); },
        [](const Id& connection, const Error&) { observer().forgetExchange(connection); });
    hookRecording<D::ConnectionDidReceiveResponse>(
        cls, encodingFrom<D::ConnectionDidReceiveResponse>({connectionData, connection}),
        [](const Id& connection, const Id& response) { observer().connectionDidReceiveResponse(connection, response); });
    hookRecording<D::ConnectionDidReceiveData>(cls, encodingFrom<D::ConnectionDidReceiveData>({connectionData, connection}),
                                               [](const Id& connection, const Bytes& bytes) { observer().connectionDidReceiveData(connection, bytes); });
    hookRecording<D::ConnectionDidFinishLoading>(
        cls, encodingFrom<D::ConnectionDidFinishLoading>({connectionData, connection}),
        [](const Id& connection) { observer().connectionDidFinishLoading(connection); },
        [](const Id& connection) { observer().forgetExchange(connection); });

    using WillSend = D::ConnectionWillSendRequest;
    const Selector willSend = D::selector<WillSend>();
    ZTHTTPUtility::replaceImplementationOfSelector(
        cls, WillSend::kSelector, encodingFrom<WillSend>({connectionData, connection}),
        [willSend](Imp previous) {
            return zentari::platform::runtime::makeImp<WillSend::Signature>(
                [willSend, previous](Object* self, const Id& connection, const Id& request, const Id& redirectResponse) -> Id {
                    auto host = [&] { return previous->call<WillSend::Signature>(self, connection, request, redirectResponse); };
                    if (!capturing())
                        return host();
                    return ZTNetworkReentryGuard::sniffWithoutDuplication(
                        self, willSend, [&] { observer().connectionWillSendRequest(connection, request, redirectResponse); }, host);
                });
        },
        [] {
            return zentari::platform::runtime::makeImp<WillSend::Signature>([](Object*, const Id& connection, const Id& request, const Id& redirectResponse) {
                if (capturing())
                    observer().connectionWillSendRequest(connection, request, redirectResponse);
                return request;
            });
        });

    hookRecording<D::TaskDidCompleteWithError>(
        cls, encodingFrom<D::TaskDidCompleteWithError>({task}),
        [](const Id&, const Id& task, const std::optional<Error>& error) { observer().taskDidCompleteWithError(task, error); },
        [](const Id&, const Id& task, const std::optional<Error>&) { observer().forgetExchange(task); });

    using Redirect = D::TaskWillPerformHTTPRedirection;
    const Selector redirect = D::selector<Redirect>();
    ZTHTTPUtility::replaceImplementationOfSelector(
        cls, Redirect::kSelector, encodingFrom<Redirect>({task}),
        [redirect](Imp previous) {
            return zentari::platform::runtime::makeImp<Redirect::Signature>([redirect, previous](Object* self, const Id& session, const Id& task,
                                                                                        const Id& response, const Id& request,
                                                                                        const D::RedirectHandler& handler) {
                if (!capturing()) {
                    previous->call<Redirect::Signature>(self, session, task, response, request, handler);
                    return;
                }
                ZTNetworkReentryGuard::sniffWithoutDuplication(
                    self, redirect, [&] { observer().taskWillPerformHTTPRedirection(task, response, request); },
                    [&] {
                        previous->call<Redirect::Signature>(self, session, task, response, request,
                                                            observer().redirectCompletionWrapper(task, handler));
                    });
            });
        },
        [] {
            return zentari::platform::runtime::makeImp<Redirect::Signature>(
                [](Object*, const Id&, const Id& task, const Id& response, const Id& request, const D::RedirectHandler& handler) {
                    if (capturing())
                        observer().taskWillPerformHTTPRedirection(task, response, request);
                    if (handler)
                        handler(request);
                });
        });

    hookRecording<D::TaskDidFinishCollectingMetrics>(
        cls, encodingFrom<D::TaskDidFinishCollectingMetrics>({task}),
        [](const Id&, const Id& task, const zentari::platform::URLSessionTaskMetrics& metrics) { observer().taskDidFinishCollectingMetrics(task, metrics); });

    using Response = D::DataTaskDidReceiveResponse;
    const TypeEncoding responseEncoding = encodingFrom<Response>({data});
    auto recordResponse = [](const Id&, const Id& task, const Id& response, const D::DispositionHandler&) {
        observer().dataTaskDidReceiveResponse(task, response);
    };
    if (cls->ownMethod(D::selector<Response>())) {
        hookRecording<Response>(cls, responseEncoding, recordResponse);
    } else {
        // Added: the response allowed, as the platform does for a delegate without the method.
        ZTHTTPUtility::replaceImplementationOfSelector(cls, Response::kSelector, responseEncoding, nullptr, [recordResponse] {
            return zentari::platform::runtime::makeImp<Response::Signature>(
                [recordResponse](Object*, const Id& session, const Id& task, const Id& response, const D::DispositionHandler& handler) {
                    if (capturing())
                        recordResponse(session, task, response, handler);
                    if (handler)
                        handler(D::DispositionAllow);
                });
        });
    }

    hookRecording<D::DataTaskDidBecomeDownloadTask>(
        cls, encodingFrom<D::DataTaskDidBecomeDownloadTask>({data}),
        [](const Id&, const Id& dataTask, const Id& downloadTask) { observer().dataTaskDidBecomeDownloadTask(dataTask, downloadTask); });
    hookRecording<D::DataTaskDidReceiveData>(cls, encodingFrom<D::DataTaskDidReceiveData>({data}),
                                             [](const Id&, const Id& task, const Bytes& bytes) { observer().dataTaskDidReceiveData(task, bytes); });
    hookRecording<D::DidFinishDownloadingToURL>(
        cls, encodingFrom<D::DidFinishDownloadingToURL>({download}),
        [](const Id&, const Id& task, const zentari::platform::Url& location) { observer().downloadTaskDidFinishDownloading(task, location); });
    hookRecording<D::DidWriteData>(cls, encodingFrom<D::DidWriteData>({download}),
                                   [](const Id&, const Id& task, int64_t bytesWritten, int64_t, int64_t) {
                                       observer().downloadTaskDidWriteData(task, bytesWritten);
                                   });
}

std::mutex& hookedMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// Classes live for the process, so their pointers stay valid keys.
std::unordered_set<Class*>& hookedClasses()
{
    static auto* classes = new std::unordered_set<Class*>();
    return *classes;
}

void injectWhenDelegate(Class* cls)
{
    if (ZTNetworkDelegateHooks::implementsDelegateMethod(cls))
        ZTNetworkDelegateHooks::injectIntoDelegateClass(cls);
}

}  // namespace

void ZTNetworkDelegateHooks::injectIntoAllDelegateClasses(const std::shared_ptr<zentari::platform::DispatchQueue>& setupQueue)
{
    // First the notice, then the list: a class registered in between is seen twice, never missed,
    // and the hooked set makes the second time do nothing.
    std::weak_ptr<zentari::platform::DispatchQueue> queue = setupQueue;
    zentari::platform::runtime::observeClassRegistrations(
        [queue](Class* cls) {
            if (auto target = queue.lock())
                target->async([cls] { injectWhenDelegate(cls); });
        },
        false);
    for (Class* cls : zentari::platform::runtime::classList())
        injectWhenDelegate(cls);
}

void ZTNetworkDelegateHooks::injectIntoDelegateClass(Class* cls)
{
    if (!cls)
        return;
    // Held while the hooks go in, so a second session made with the class meanwhile waits for them
    // instead of running its delegate unhooked. Only runtime calls run under it, never host code.
    std::lock_guard lock(hookedMutex());
    if (hookedClasses().insert(cls).second)
        installHooks(cls);
}

bool ZTNetworkDelegateHooks::isHooked(Class* cls)
{
    std::lock_guard lock(hookedMutex());
    return hookedClasses().count(cls) != 0;
}

bool ZTNetworkDelegateHooks::implementsDelegateMethod(Class* cls)
{
    for (const char* name : kDelegateSelectors) {
        if (cls->ownMethod(Selector::named(name)))
            return true;
    }
    return false;
}
