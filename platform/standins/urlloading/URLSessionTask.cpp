#include "platform/standins/urlloading/URLSessionTask.h"

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/standins/urlloading/URLSessionTaskRun.h"

namespace zentari::platform {

using runtime::Class;
using runtime::Id;

URLSessionTask* URLSessionTask::asTask(runtime::Object* self)
{
    return dynamic_cast<URLSessionTask*>(self);
}

Class* URLSessionTask::taskClass()
{
    static Class* const cls = registerTaskClass();
    return cls;
}

Class* URLSessionTask::dataTaskClass()
{
    static Class* const cls = registerSubclass(kDataTaskClassName, taskClass());
    return cls;
}

Class* URLSessionTask::uploadTaskClass()
{
    static Class* const cls = registerSubclass(kUploadTaskClassName, dataTaskClass());
    return cls;
}

Class* URLSessionTask::downloadTaskClass()
{
    static Class* const cls = registerSubclass(kDownloadTaskClassName, taskClass());
    return cls;
}

Class* URLSessionTask::registerSubclass(const char* name, Class* superclass)
{
    return runtime::ClassBuilder(name, superclass).registerClass();
}

Class* URLSessionTask::registerTaskClass()
{
    auto field = [](auto member) {
        return [member](runtime::Object* self) {
            using M = std::remove_cvref_t<decltype(std::declval<URLSessionTask&>().*member)>;
            auto* task = asTask(self);
            if (!task)
                return M{};
            std::lock_guard lock(task->mutex_);
            return M(task->*member);
        };
    };
    return runtime::ClassBuilder(kClassName, runtime::rootClass())
        .instancesOf<URLSessionTask>()
        .instanceMethod("resume",
                        [](runtime::Object* self) {
                            if (auto* task = asTask(self))
                                task->resumeTask();
                        })
        .instanceMethod("suspend",
                        [](runtime::Object* self) {
                            if (auto* task = asTask(self))
                                task->suspendTask();
                        })
        .instanceMethod("cancel",
                        [](runtime::Object* self) {
                            if (auto* task = asTask(self))
                                task->cancelTask();
                        })
        .instanceMethod("state",
                        [](runtime::Object* self) -> int64_t {
                            auto* task = asTask(self);
                            return task ? task->state_.load() : int64_t(Completed);
                        })
        .instanceMethod("taskIdentifier",
                        [](runtime::Object* self) -> uint64_t {
                            auto* task = asTask(self);
                            return task ? task->identifier_ : 0;
                        })
        .instanceMethod("originalRequest", field(&URLSessionTask::originalRequest_))
        .instanceMethod("currentRequest", field(&URLSessionTask::currentRequest_))
        .instanceMethod("response", field(&URLSessionTask::response_))
        .instanceMethod("error", field(&URLSessionTask::error_))
        .registerClass();
}

void URLSessionTask::resumeTask()
{
    int64_t suspended = Suspended;
    if (state_.compare_exchange_strong(suspended, Running) && run_)
        run_->resume();
}

void URLSessionTask::suspendTask()
{
    int64_t running = Running;
    if (state_.compare_exchange_strong(running, Suspended) && run_)
        run_->suspend();
}

void URLSessionTask::cancelTask()
{
    int64_t state = state_.load();
    while (state == Running || state == Suspended) {
        if (state_.compare_exchange_weak(state, Canceling)) {
            if (run_)
                run_->cancel();
            return;
        }
    }
}

}  // namespace zentari::platform
