#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/MessageSend.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Error.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform {

class DispatchQueue;
class URLLoad;

// The older URL-loading interface, of the runtime class "NSURLConnection": two class methods that
// load a request whole (redirects followed), and delegate connections that tell their delegate
// (held until the load ends) serially on their delegate queue, a serial queue of their own unless
// one is set before the start:
//   connection:willSendRequest:redirectResponse: first with no redirect response (nil stops the
//   connection without another call), then once per redirect (nil takes the 3xx as final);
//   connection:didReceiveResponse:, connection:didReceiveData: per piece, and
//   connectionDidFinishLoading: or connection:didFailWithError:.
// Nothing reaches the delegate once `cancel` has returned. Every C++ call is a message send, and no
// method reaches another through a message.
class URLConnection : public runtime::Object {
public:
    using Id = runtime::Id;
    static constexpr const char* kClassName = "NSURLConnection";

    // Called on the given queue: the response (nil when none came), the body (nil on failure), the error.
    using AsynchronousCompletionHandler = std::function<void(Id response, std::optional<Bytes> data, std::optional<Error> error)>;

    // The methods a hook may exchange, with their signatures after self.
    struct SendAsynchronousRequest {
        static constexpr const char* kSelector = "sendAsynchronousRequest:queue:completionHandler:";
        using Signature = void(Id request, std::shared_ptr<DispatchQueue> queue, AsynchronousCompletionHandler handler);
    };
    struct SendSynchronousRequest {
        static constexpr const char* kSelector = "sendSynchronousRequest:returningResponse:error:";
        // The body, nil on failure; the response and the error go to the slots given.
        using Signature = std::optional<Bytes>(Id request, Id* response, Error* error);
    };
    struct Cancel {
        static constexpr const char* kSelector = "cancel";
        using Signature = void();
    };

    static runtime::Class* connectionClass();
    static std::shared_ptr<URLConnection> from(const Id& object) { return std::dynamic_pointer_cast<URLConnection>(object); }

    static void sendAsynchronousRequest(const Id& request, const std::shared_ptr<DispatchQueue>& queue,
                                        const AsynchronousCompletionHandler& handler)
    {
        runtime::msgSend<SendAsynchronousRequest::Signature>(connectionClass(), sel(SendAsynchronousRequest::kSelector), request, queue,
                                                             handler);
    }
    // Blocks the calling thread alone until the load has ended.
    static std::optional<Bytes> sendSynchronousRequest(const Id& request, Id* response, Error* error)
    {
        return runtime::msgSend<SendSynchronousRequest::Signature>(connectionClass(), sel(SendSynchronousRequest::kSelector), request,
                                                                   response, error);
    }
    // Made and started.
    static std::shared_ptr<URLConnection> connectionWithRequest(const Id& request, const Id& delegate)
    {
        return from(runtime::msgSend<Id(Id, Id)>(connectionClass(), sel("connectionWithRequest:delegate:"), request, delegate));
    }
    static std::shared_ptr<URLConnection> connection(const Id& request, const Id& delegate, bool startImmediately)
    {
        Id allocated = runtime::msgSend<Id>(connectionClass(), sel("alloc"));
        return from(runtime::msgSend<Id(Id, Id, bool)>(allocated, sel("initWithRequest:delegate:startImmediately:"), request, delegate,
                                                       startImmediately));
    }
    static std::shared_ptr<URLConnection> connection(const Id& request, const Id& delegate)
    {
        Id allocated = runtime::msgSend<Id>(connectionClass(), sel("alloc"));
        return from(runtime::msgSend<Id(Id, Id)>(allocated, sel("initWithRequest:delegate:"), request, delegate));
    }

    // Starts a connection made without starting; later calls do nothing.
    void start() { runtime::msgSend<void>(this, sel("start")); }
    // Before the start only.
    void setDelegateQueue(const std::shared_ptr<DispatchQueue>& queue)
    {
        runtime::msgSend<void(std::shared_ptr<DispatchQueue>)>(this, sel("setDelegateQueue:"), queue);
    }
    void cancel() { runtime::msgSend<void>(this, sel(Cancel::kSelector)); }
    Id originalRequest() { return runtime::msgSend<Id>(this, sel("originalRequest")); }
    Id currentRequest() { return runtime::msgSend<Id>(this, sel("currentRequest")); }

private:
    static runtime::Selector sel(const char* name) { return runtime::Selector::named(name); }
    static runtime::Class* registerConnectionClass();
    static URLConnection* asConnection(runtime::Object* self);
    static Id make(runtime::Object* allocated, const Id& request, const Id& delegate, bool startImmediately);

    void startConnection();
    void cancelConnection();
    // On the delegate queue.
    void begin();
    void finished();
    bool isCancelled() const { return cancelled_.load(); }

    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    bool started_ = false;
    Id delegate_;
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<URLLoad> load_;
    Id originalRequest_;
    Id currentRequest_;
};

}  // namespace zentari::platform
