#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTEventsBuffer.h"
#include "Core/Monitors/ZTMonitorSanitizer.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestSubscription.h"
#include "Core/RequestHandling/ResponseSender/ZTResponseSender.h"
#include "platform/dispatch/DispatchQueue.h"

// Base of the monitors. A monitor is made by its class's factory, which calls initWithArguments
// once it is owned by a shared pointer; there it subscribes its request handlers with onRequest.
// Its senders are lent by the monitors controller and held weakly.
class ZTMonitor : public std::enable_shared_from_this<ZTMonitor> {
public:
    ZTMonitor();
    virtual ~ZTMonitor() = default;
    ZTMonitor(const ZTMonitor&) = delete;
    ZTMonitor& operator=(const ZTMonitor&) = delete;

    // The base has no id; each monitor class declares its own.
    static std::optional<std::string> monitorId() { return std::nullopt; }

    // Monitors extend it, calling the base first.
    virtual void initWithArguments(const zentari::platform::Array& arguments);
    // A copy of the subscriptions, in the order they were made.
    std::vector<ZTRequestSubscription> requestSubscriptions() const;

    // Monitors extend both, calling the base.
    virtual void start();
    virtual void stop();
    bool isRunning() const;

    std::shared_ptr<ZTEventSender> eventSender() const { return eventSender_.lock(); }
    std::shared_ptr<ZTResponseSender> responseSender() const { return responseSender_.lock(); }
    std::shared_ptr<ZTErrorSender> errorSender() const { return errorSender_.lock(); }
    // Set before the monitor is shared with the threads that send through it.
    void setEventSender(std::weak_ptr<ZTEventSender> sender);
    // Sends through the event sender without a reference count that every thread shares; nothing
    // when there is none or it has gone.
    void sendEventWithMonitorId(const std::string& monitorId, std::shared_ptr<const ZTSerializable> event) const;
    void setResponseSender(std::weak_ptr<ZTResponseSender> sender) { responseSender_ = std::move(sender); }
    void setErrorSender(std::weak_ptr<ZTErrorSender> sender) { errorSender_ = std::move(sender); }

    std::shared_ptr<ZTMonitorSanitizer> sanitizer() const;
    void setSanitizer(std::shared_ptr<ZTMonitorSanitizer> sanitizer);
    const std::shared_ptr<ZTEventsBuffer>& externalBuffer() const { return externalBuffer_; }

    virtual std::string description() const;

    // Requests that may wait beside the one running on the request queue; one more is answered at
    // once with a failure.
    static constexpr size_t kMaximumWaitingRequests = 64;
    static constexpr const char* kRequestQueueLabel = "com.zentari.monitorRequestQueue";
    static constexpr const char* kRequestQueueFullText = "Too many requests are waiting for this monitor";

    // The serial queue on which the monitor's long requests run and answer, in the order they came.
    const std::shared_ptr<zentari::platform::DispatchQueue>& requestQueue() const { return requestQueue_; }

protected:
    // A buffer callback that holds the monitor weakly and sends each event under monitorId through
    // the monitor's event sender of the moment; it sends nothing once the monitor is gone.
    ZTEventsBuffer::Callback sendingEventsCallback(const std::string& monitorId);

    // Subscribes handler (a member function of the monitor class M) to requests of class R. The
    // subscription holds the monitor weakly: once the monitor is gone it does nothing.
    template <class R, class M>
    void onRequest(void (M::*handler)(const std::shared_ptr<R>&))
    {
        std::weak_ptr<M> weakSelf = std::static_pointer_cast<M>(shared_from_this());
        addSubscription(ZTRequestSubscription::forRequest<R>([weakSelf, handler](const std::shared_ptr<R>& request) {
            if (auto self = weakSelf.lock())
                ((*self).*handler)(request);
        }));
    }

    // Like onRequest, but the handler runs on the monitor's request queue, so that walking folders,
    // reading files, running SQL or the host's own code never holds up the queue that delivers
    // requests (and pings).
    template <class R, class M>
    void onRequestOnRequestQueue(void (M::*handler)(const std::shared_ptr<R>&))
    {
        std::weak_ptr<M> weakSelf = std::static_pointer_cast<M>(shared_from_this());
        addSubscription(ZTRequestSubscription::forRequest<R>([weakSelf, handler](const std::shared_ptr<R>& request) {
            if (auto self = weakSelf.lock())
                self->runOnRequestQueue(*request, [weakSelf, handler, request] {
                    if (auto self = weakSelf.lock())
                        ((*self).*handler)(request);
                });
        }));
    }

private:
    void addSubscription(ZTRequestSubscription subscription);
    // Queues the work, or answers the request with a failure when the queue is full.
    void runOnRequestQueue(const ZTRequest& request, std::function<void()> work);

    mutable std::mutex mutex_;
    bool running_ = false;
    std::weak_ptr<ZTEventSender> eventSender_;
    std::shared_ptr<ZTEventSender::Link> eventSenderLink_;
    std::weak_ptr<ZTResponseSender> responseSender_;
    std::weak_ptr<ZTErrorSender> errorSender_;
    std::shared_ptr<ZTMonitorSanitizer> sanitizer_;
    std::shared_ptr<ZTEventsBuffer> externalBuffer_;
    std::vector<ZTRequestSubscription> subscriptions_;
    const std::shared_ptr<zentari::platform::DispatchQueue> requestQueue_;
    // Requests handed to the request queue and not yet answered; shared with the queued blocks.
    const std::shared_ptr<std::atomic<size_t>> waitingRequests_;
};
