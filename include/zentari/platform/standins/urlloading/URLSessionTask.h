#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/MessageSend.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Error.h"

namespace zentari::platform {

class URLSessionTaskRun;

// A session task, of the runtime classes "NSURLSessionTask" (which owns every method below) and
// its subclasses "NSURLSessionDataTask", "NSURLSessionUploadTask" (a data task whose body is not
// part of its request) and "NSURLSessionDownloadTask". A task is made suspended; `resume` starts it,
// `suspend` pauses its transfer, `cancel` ends it with "cancelled" (-999). Once Completed, nothing
// changes it. Every C++ call is a message send, so methods exchanged on the classes take effect.
class URLSessionTask : public runtime::Object {
public:
    static constexpr const char* kClassName = "NSURLSessionTask";
    static constexpr const char* kDataTaskClassName = "NSURLSessionDataTask";
    static constexpr const char* kUploadTaskClassName = "NSURLSessionUploadTask";
    static constexpr const char* kDownloadTaskClassName = "NSURLSessionDownloadTask";

    enum State : int64_t { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };

    static runtime::Class* taskClass();
    static runtime::Class* dataTaskClass();
    static runtime::Class* uploadTaskClass();
    static runtime::Class* downloadTaskClass();
    static std::shared_ptr<URLSessionTask> from(const runtime::Id& object) { return std::dynamic_pointer_cast<URLSessionTask>(object); }

    void resume() { runtime::msgSend<void>(this, sel("resume")); }
    void suspend() { runtime::msgSend<void>(this, sel("suspend")); }
    void cancel() { runtime::msgSend<void>(this, sel("cancel")); }
    int64_t state() { return runtime::msgSend<int64_t>(this, sel("state")); }
    // The request the task was made with, and the one it sends now (a redirect changes it).
    runtime::Id originalRequest() { return runtime::msgSend<runtime::Id>(this, sel("originalRequest")); }
    runtime::Id currentRequest() { return runtime::msgSend<runtime::Id>(this, sel("currentRequest")); }
    // The final answer's response once its head came; nil before.
    runtime::Id response() { return runtime::msgSend<runtime::Id>(this, sel("response")); }
    // How the task ended; nil while it runs and after success.
    std::optional<Error> error() { return runtime::msgSend<std::optional<Error>>(this, sel("error")); }
    uint64_t taskIdentifier() { return runtime::msgSend<uint64_t>(this, sel("taskIdentifier")); }

private:
    friend class URLSession;
    friend class URLSessionTaskRun;

    static runtime::Selector sel(const char* name) { return runtime::Selector::named(name); }
    static runtime::Class* registerTaskClass();
    static runtime::Class* registerSubclass(const char* name, runtime::Class* superclass);
    static URLSessionTask* asTask(runtime::Object* self);

    void resumeTask();
    void suspendTask();
    void cancelTask();

    std::atomic<int64_t> state_{Suspended};
    uint64_t identifier_ = 0;
    mutable std::mutex mutex_;
    std::shared_ptr<URLSessionTaskRun> run_;
    runtime::Id originalRequest_;
    runtime::Id currentRequest_;
    runtime::Id response_;
    std::optional<Error> error_;
};

}  // namespace zentari::platform
