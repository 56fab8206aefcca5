#include "Core/Monitors/ZTMonitor.h"

#include "Core/Monitors/ZTMonitorEmptySanitizer.h"

ZTMonitor::ZTMonitor()
    : sanitizer_(std::make_shared<ZTMonitorEmptySanitizer>()), externalBuffer_(std::make_shared<ZTEventsBuffer>()),
      requestQueue_(zentari::platform::DispatchQueue::serial(kRequestQueueLabel, {zentari::platform::DispatchQualityOfService::Utility, 0, nullptr})),
      waitingRequests_(std::make_shared<std::atomic<size_t>>(0))
{
}

void ZTMonitor::initWithArguments(const zentari::platform::Array&) {}

void ZTMonitor::addSubscription(ZTRequestSubscription subscription)
{
    std::lock_guard lock(mutex_);
    subscriptions_.push_back(std::move(subscription));
}

void ZTMonitor::runOnRequestQueue(const ZTRequest& request, std::function<void()> work)
{
    size_t waiting = waitingRequests_->load();
    do {
        if (waiting > kMaximumWaitingRequests) {
            if (auto sender = errorSender())
                sender->respondWithErrorString(kRequestQueueFullText, request);
            return;
        }
    } while (!waitingRequests_->compare_exchange_weak(waiting, waiting + 1));
    requestQueue_->async([work = std::move(work), waiting = waitingRequests_] {
        struct Answered {
            std::atomic<size_t>& waiting;
            ~Answered() { --waiting; }
        } answered{*waiting};
        work();
    });
}

std::vector<ZTRequestSubscription> ZTMonitor::requestSubscriptions() const
{
    std::lock_guard lock(mutex_);
    return subscriptions_;
}

void ZTMonitor::start()
{
    std::lock_guard lock(mutex_);
    running_ = true;
}

void ZTMonitor::stop()
{
    std::lock_guard lock(mutex_);
    running_ = false;
}

void ZTMonitor::setEventSender(std::weak_ptr<ZTEventSender> sender)
{
    auto lent = sender.lock();
    eventSenderLink_ = lent ? lent->link() : nullptr;
    eventSender_ = std::move(sender);
}

void ZTMonitor::sendEventWithMonitorId(const std::string& monitorId, std::shared_ptr<const ZTSerializable> event) const
{
    if (!eventSenderLink_)
        return;
    eventSenderLink_->read([&](ZTEventSender* sender) {
        if (sender)
            sender->sendEventWithMonitorId(monitorId, std::move(event), {});
    });
}

ZTEventsBuffer::Callback ZTMonitor::sendingEventsCallback(const std::string& monitorId)
{
    return [weakSelf = weak_from_this(), monitorId](const std::vector<ZTEventsBuffer::Event>& events) {
        auto self = weakSelf.lock();
        auto sender = self ? self->eventSender() : nullptr;
        if (!sender)
            return;
        for (const auto& event : events)
            sender->sendEventWithMonitorId(monitorId, event, {});
    };
}

bool ZTMonitor::isRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

std::shared_ptr<ZTMonitorSanitizer> ZTMonitor::sanitizer() const
{
    std::lock_guard lock(mutex_);
    return sanitizer_;
}

void ZTMonitor::setSanitizer(std::shared_ptr<ZTMonitorSanitizer> sanitizer)
{
    std::lock_guard lock(mutex_);
    sanitizer_ = sanitizer ? std::move(sanitizer) : std::make_shared<ZTMonitorEmptySanitizer>();
}

std::string ZTMonitor::description() const
{
    return "<ZTMonitor: " + zentari::platform::addressText(this) + ">";
}
