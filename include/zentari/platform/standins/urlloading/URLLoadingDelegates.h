#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "zentari/platform/standins/runtime/MessageSend.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/standins/runtime/Protocol.h"
#include "zentari/platform/standins/urlloading/URLSessionTaskMetrics.h"
#include "zentari/platform/values/Error.h"
#include "zentari/platform/values/Url.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform {

// The delegate methods of URL loading and their C++ signatures after self, so that host delegates,
// and closures exchanged with their methods, type-check against one encoding. Sessions, tasks,
// connections, requests and responses travel as runtime objects (URLSession, URLSessionTask,
// URLConnection, URLRequest, URLResponse).
//
//     ClassBuilder("Downloader", runtime::rootClass())
//         .adopt(URLLoadingDelegates::sessionDownloadDelegate())
//         .instanceMethod(URLLoadingDelegates::DidFinishDownloadingToURL::kSelector,
//                         [](runtime::Object* self, const runtime::Id& session, const runtime::Id& task, const Url& location) { ... })
//         .registerClass();
class URLLoadingDelegates {
public:
    using Id = runtime::Id;

    // What a data task's delegate answers to its response.
    enum Disposition : int64_t { DispositionCancel = 0, DispositionAllow = 1, DispositionBecomeDownload = 2 };
    // Answers a proposed redirect: the request to send next, or nil to take the 3xx as final.
    using RedirectHandler = std::function<void(Id request)>;
    using DispositionHandler = std::function<void(int64_t disposition)>;

    // "NSURLConnectionDelegate"
    struct ConnectionDidFailWithError {
        static constexpr const char* kSelector = "connection:didFailWithError:";
        using Signature = void(Id connection, Error error);
    };
    // "NSURLConnectionDataDelegate"
    struct ConnectionWillSendRequest {
        static constexpr const char* kSelector = "connection:willSendRequest:redirectResponse:";
        // The request to send, nil to stop; redirectResponse is nil for the first request.
        using Signature = Id(Id connection, Id request, Id redirectResponse);
    };
    struct ConnectionDidReceiveResponse {
        static constexpr const char* kSelector = "connection:didReceiveResponse:";
        using Signature = void(Id connection, Id response);
    };
    struct ConnectionDidReceiveData {
        static constexpr const char* kSelector = "connection:didReceiveData:";
        using Signature = void(Id connection, Bytes data);
    };
    struct ConnectionDidFinishLoading {
        static constexpr const char* kSelector = "connectionDidFinishLoading:";
        using Signature = void(Id connection);
    };
    // "NSURLSessionTaskDelegate"
    struct TaskDidCompleteWithError {
        static constexpr const char* kSelector = "URLSession:task:didCompleteWithError:";
        using Signature = void(Id session, Id task, std::optional<Error> error);
    };
    struct TaskWillPerformHTTPRedirection {
        static constexpr const char* kSelector = "URLSession:task:willPerformHTTPRedirection:newRequest:completionHandler:";
        using Signature = void(Id session, Id task, Id response, Id request, RedirectHandler completionHandler);
    };
    struct TaskDidFinishCollectingMetrics {
        static constexpr const char* kSelector = "URLSession:task:didFinishCollectingMetrics:";
        using Signature = void(Id session, Id task, URLSessionTaskMetrics metrics);
    };
    // "NSURLSessionDataDelegate"
    struct DataTaskDidReceiveResponse {
        static constexpr const char* kSelector = "URLSession:dataTask:didReceiveResponse:completionHandler:";
        using Signature = void(Id session, Id dataTask, Id response, DispositionHandler completionHandler);
    };
    struct DataTaskDidBecomeDownloadTask {
        static constexpr const char* kSelector = "URLSession:dataTask:didBecomeDownloadTask:";
        using Signature = void(Id session, Id dataTask, Id downloadTask);
    };
    struct DataTaskDidReceiveData {
        static constexpr const char* kSelector = "URLSession:dataTask:didReceiveData:";
        using Signature = void(Id session, Id dataTask, Bytes data);
    };
    // "NSURLSessionDownloadDelegate"
    struct DidFinishDownloadingToURL {
        static constexpr const char* kSelector = "URLSession:downloadTask:didFinishDownloadingToURL:";
        // The file is removed when the method returns: move or read it before.
        using Signature = void(Id session, Id downloadTask, Url location);
    };
    struct DidWriteData {
        static constexpr const char* kSelector = "URLSession:downloadTask:didWriteData:totalBytesWritten:totalBytesExpectedToWrite:";
        // totalBytesExpectedToWrite is -1 when the answer declared no length.
        using Signature = void(Id session, Id downloadTask, int64_t bytesWritten, int64_t totalBytesWritten,
                               int64_t totalBytesExpectedToWrite);
    };

    static constexpr const char* kConnectionDelegate = "NSURLConnectionDelegate";
    static constexpr const char* kConnectionDataDelegate = "NSURLConnectionDataDelegate";
    static constexpr const char* kSessionTaskDelegate = "NSURLSessionTaskDelegate";
    static constexpr const char* kSessionDataDelegate = "NSURLSessionDataDelegate";
    static constexpr const char* kSessionDownloadDelegate = "NSURLSessionDownloadDelegate";

    // Whether the delegate answers the method, asked through the dispatched respondsToSelector:
    // so that a delegate (or a hook) can change the answer; false for nil.
    template <class Method>
    static bool answers(const Id& delegate)
    {
        return delegate && runtime::respondsToSelector(delegate, selector<Method>());
    }
    // Sends the method to the delegate, typed by its signature.
    template <class Method, class... A>
    static auto tell(const Id& delegate, const A&... args)
    {
        return runtime::msgSend<typename Method::Signature>(delegate, selector<Method>(), args...);
    }
    template <class Method>
    static runtime::Selector selector()
    {
        static const runtime::Selector interned = runtime::Selector::named(Method::kSelector);
        return interned;
    }

    // Registered on first use. Every method is optional except the download delegate's
    // URLSession:downloadTask:didFinishDownloadingToURL:, which is required.
    static const runtime::Protocol* connectionDelegate();
    static const runtime::Protocol* connectionDataDelegate();
    static const runtime::Protocol* sessionTaskDelegate();
    static const runtime::Protocol* sessionDataDelegate();
    static const runtime::Protocol* sessionDownloadDelegate();
};

}  // namespace zentari::platform
