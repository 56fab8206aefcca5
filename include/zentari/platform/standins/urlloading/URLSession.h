#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/MessageSend.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/standins/urlloading/URLSessionTask.h"
#include "zentari/platform/values/Error.h"
#include "zentari/platform/values/Url.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform {

class DispatchQueue;
class URLHopLoader;
class URLSessionConfiguration;

// A URL session, of the runtime class "NSURLSession": it makes tasks and tells its delegate about
// them serially on its delegate queue (which must be serial; one of its own when none is given). The session
// holds its delegate until it is invalidated and its last task has completed. Not offered: caching,
// cookies, authentication challenges, background sessions, stream and WebSocket tasks, resume data.
//
// Every C++ call is a message send, and no method reaches another through a message, so a method
// exchanged on the class takes effect exactly once per call of the host.
class URLSession : public runtime::Object {
public:
    using Id = runtime::Id;
    static constexpr const char* kClassName = "NSURLSession";

    // Completion handlers of tasks, called on the delegate queue: data (nil on failure), the
    // response (nil when none came) and the error. A download's file is removed when its handler
    // returns.
    using DataTaskCompletionHandler = std::function<void(std::optional<Bytes> data, Id response, std::optional<Error> error)>;
    using DownloadTaskCompletionHandler = std::function<void(std::optional<Url> location, Id response, std::optional<Error> error)>;

    // The methods a hook may exchange, with their signatures after self.
    struct SessionWithConfigurationDelegateQueue {
        static constexpr const char* kSelector = "sessionWithConfiguration:delegate:delegateQueue:";
        using Signature = Id(Id configuration, Id delegate, std::shared_ptr<DispatchQueue> delegateQueue);
    };
    struct DataTaskWithRequestCompletionHandler {
        static constexpr const char* kSelector = "dataTaskWithRequest:completionHandler:";
        using Signature = Id(Id request, DataTaskCompletionHandler completionHandler);
    };
    struct DataTaskWithURLCompletionHandler {
        static constexpr const char* kSelector = "dataTaskWithURL:completionHandler:";
        using Signature = Id(Url url, DataTaskCompletionHandler completionHandler);
    };
    struct DownloadTaskWithRequestCompletionHandler {
        static constexpr const char* kSelector = "downloadTaskWithRequest:completionHandler:";
        using Signature = Id(Id request, DownloadTaskCompletionHandler completionHandler);
    };
    struct DownloadTaskWithURLCompletionHandler {
        static constexpr const char* kSelector = "downloadTaskWithURL:completionHandler:";
        using Signature = Id(Url url, DownloadTaskCompletionHandler completionHandler);
    };
    struct UploadTaskWithRequestFromDataCompletionHandler {
        static constexpr const char* kSelector = "uploadTaskWithRequest:fromData:completionHandler:";
        using Signature = Id(Id request, Bytes bodyData, DataTaskCompletionHandler completionHandler);
    };
    struct UploadTaskWithRequestFromFileCompletionHandler {
        static constexpr const char* kSelector = "uploadTaskWithRequest:fromFile:completionHandler:";
        using Signature = Id(Id request, Url fileURL, DataTaskCompletionHandler completionHandler);
    };

    static runtime::Class* sessionClass();
    static std::shared_ptr<URLSession> from(const Id& object) { return std::dynamic_pointer_cast<URLSession>(object); }

    // One session for the process: the default configuration, no delegate; invalidating it does nothing.
    static std::shared_ptr<URLSession> sharedSession() { return from(runtime::msgSend<Id>(sessionClass(), sel("sharedSession"))); }
    static std::shared_ptr<URLSession> sessionWithConfiguration(const std::shared_ptr<URLSessionConfiguration>& configuration);
    static std::shared_ptr<URLSession> sessionWithConfiguration(const std::shared_ptr<URLSessionConfiguration>& configuration,
                                                                const Id& delegate, const std::shared_ptr<DispatchQueue>& delegateQueue);

    // Task factories: nil on an invalidated session. A factory given an empty handler makes a task
    // that tells the delegate instead.
    std::shared_ptr<URLSessionTask> dataTaskWithRequest(const Id& request) { return task<Id(Id)>("dataTaskWithRequest:", request); }
    std::shared_ptr<URLSessionTask> dataTaskWithURL(const Url& url) { return task<Id(Url)>("dataTaskWithURL:", url); }
    std::shared_ptr<URLSessionTask> downloadTaskWithRequest(const Id& request) { return task<Id(Id)>("downloadTaskWithRequest:", request); }
    std::shared_ptr<URLSessionTask> downloadTaskWithURL(const Url& url) { return task<Id(Url)>("downloadTaskWithURL:", url); }
    std::shared_ptr<URLSessionTask> uploadTaskWithRequest(const Id& request, const Bytes& bodyData)
    {
        return task<Id(Id, Bytes)>("uploadTaskWithRequest:fromData:", request, bodyData);
    }
    std::shared_ptr<URLSessionTask> uploadTaskWithRequest(const Id& request, const Url& fileURL)
    {
        return task<Id(Id, Url)>("uploadTaskWithRequest:fromFile:", request, fileURL);
    }
    std::shared_ptr<URLSessionTask> dataTaskWithRequest(const Id& request, const DataTaskCompletionHandler& handler)
    {
        return hooked<DataTaskWithRequestCompletionHandler>(request, handler);
    }
    std::shared_ptr<URLSessionTask> dataTaskWithURL(const Url& url, const DataTaskCompletionHandler& handler)
    {
        return hooked<DataTaskWithURLCompletionHandler>(url, handler);
    }
    std::shared_ptr<URLSessionTask> downloadTaskWithRequest(const Id& request, const DownloadTaskCompletionHandler& handler)
    {
        return hooked<DownloadTaskWithRequestCompletionHandler>(request, handler);
    }
    std::shared_ptr<URLSessionTask> downloadTaskWithURL(const Url& url, const DownloadTaskCompletionHandler& handler)
    {
        return hooked<DownloadTaskWithURLCompletionHandler>(url, handler);
    }
    std::shared_ptr<URLSessionTask> uploadTaskWithRequest(const Id& request, const Bytes& bodyData, const DataTaskCompletionHandler& handler)
    {
        return hooked<UploadTaskWithRequestFromDataCompletionHandler>(request, bodyData, handler);
    }
    std::shared_ptr<URLSessionTask> uploadTaskWithRequest(const Id& request, const Url& fileURL, const DataTaskCompletionHandler& handler)
    {
        return hooked<UploadTaskWithRequestFromFileCompletionHandler>(request, fileURL, handler);
    }

    // No new tasks; the delegate is released once the tasks made so far have completed.
    void finishTasksAndInvalidate() { runtime::msgSend<void>(this, sel("finishTasksAndInvalidate")); }
    // The same, cancelling every task that has not completed.
    void invalidateAndCancel() { runtime::msgSend<void>(this, sel("invalidateAndCancel")); }
    Id delegate() { return runtime::msgSend<Id>(this, sel("delegate")); }
    std::shared_ptr<DispatchQueue> delegateQueue() { return runtime::msgSend<std::shared_ptr<DispatchQueue>>(this, sel("delegateQueue")); }
    std::shared_ptr<URLSessionConfiguration> configuration();

private:
    friend class URLSessionTaskRun;
    enum class TaskKind { Data, Upload, Download };
    struct TaskInputs;

    static runtime::Selector sel(const char* name) { return runtime::Selector::named(name); }
    template <class Signature, class... A>
    std::shared_ptr<URLSessionTask> task(const char* selector, const A&... args)
    {
        return URLSessionTask::from(runtime::msgSend<Signature>(this, sel(selector), args...));
    }
    template <class Method, class... A>
    std::shared_ptr<URLSessionTask> hooked(const A&... args)
    {
        return URLSessionTask::from(runtime::msgSend<typename Method::Signature>(this, sel(Method::kSelector), args...));
    }

    static runtime::Class* registerSessionClass();
    static URLSession* asSession(runtime::Object* self);
    static Id makeSession(const Id& configuration, const Id& delegate, std::shared_ptr<DispatchQueue> delegateQueue, bool shared);
    Id makeTask(TaskInputs inputs);
    void invalidate(bool cancelTasks);
    // The run tells when a task has completed (after its last delegate call), on the delegate queue.
    void taskCompleted();
    // A task made by the session without a factory (a data task becoming a download).
    void adoptTask(const std::shared_ptr<URLSessionTask>& task);
    Id currentDelegate();
    // The delegate to release (outside the lock) once invalidated with no task left to complete.
    Id takeDelegateIfDone();

    std::shared_ptr<URLSessionConfiguration> configuration_;
    std::shared_ptr<DispatchQueue> delegateQueue_;
    std::shared_ptr<URLHopLoader> loader_;
    bool shared_ = false;

    std::mutex mutex_;
    Id delegate_;
    bool invalidated_ = false;
    // Tasks made and not completed, held weakly: a task the host drops before resuming it is gone.
    std::vector<std::weak_ptr<URLSessionTask>> tasks_;
};

}  // namespace zentari::platform
