#include "Core/MessageProcessing/MessageQueue/ZTMessageQueue.h"

#include <algorithm>

#include "Core/Environment/Logger/ZTLogger.h"

namespace {

zentari::platform::DispatchQueue::Options eventsQueueOptions()
{
    zentari::platform::DispatchQueue::Options options;
    options.qos = zentari::platform::DispatchQualityOfService::Utility;
    options.relativePriority = -15;
    return options;
}

}  // namespace

ZTMessageQueue::ChannelSet::ChannelSet(const zentari::platform::Array& channelIds)
{
    for (const auto& id : channelIds)
        if (!contains(id))
            ids.push_back(id);
}

bool ZTMessageQueue::ChannelSet::contains(const zentari::platform::Value& id) const
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool ZTMessageQueue::ChannelSet::operator==(const ChannelSet& other) const
{
    return ids.size() == other.ids.size() && std::all_of(ids.begin(), ids.end(), [&](const auto& id) { return other.contains(id); });
}

size_t ZTMessageQueue::ChannelSet::hash() const
{
    size_t sum = 0;
    for (const auto& id : ids)
        sum += id.hash();
    return sum;
}

std::shared_ptr<ZTMessageQueue> ZTMessageQueue::make()
{
    return std::shared_ptr<ZTMessageQueue>(new ZTMessageQueue);
}

ZTMessageQueue::ZTMessageQueue() : eventsQueue_(zentari::platform::DispatchQueue::serial(kEventsQueueLabel, eventsQueueOptions())) {}

void ZTMessageQueue::setDelegate(std::weak_ptr<ZTMessageQueueDelegate> delegate)
{
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<ZTMessageQueueDelegate> ZTMessageQueue::delegate() const
{
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

void ZTMessageQueue::put(std::shared_ptr<ZTMessage> message)
{
    if (message)
        put(ZTMessage(*message));
}

void ZTMessageQueue::put(ZTMessage message)
{
    bool wantsTake = false;
    if (intake_.put(std::move(message), wantsTake) && wantsTake)
        requestDrain();
}

void ZTMessageQueue::flush()
{
    intake_.flush();
    requestDrain();
}

void ZTMessageQueue::reset()
{
    intake_.reset();
    requestDrain();
}

void ZTMessageQueue::requestDrain()
{
    // The events queue's thread is woken once per batch of puts, not once per put; the flag is read
    // before it is written, so puts waiting for the same drain do not fight over it.
    if (!drainRequested_.load(std::memory_order_acquire) && !drainRequested_.exchange(true, std::memory_order_acq_rel))
        eventsQueue_->async([self = shared_from_this()] { self->drain(); });
}

void ZTMessageQueue::drain()
{
    drainRequested_.store(false, std::memory_order_release);
    for (const auto& operation : intake_.take()) {
        switch (operation.kind) {
        case ZTMessageQueueIntake::Operation::Kind::Put: accept(*operation.message); break;
        case ZTMessageQueueIntake::Operation::Kind::Flush: deliverGroups(); [[fallthrough]];
        case ZTMessageQueueIntake::Operation::Kind::Reset: empty(); break;
        }
    }
}

void ZTMessageQueue::accept(ZTMessage& message)
{
    if (refusesPut())
        return;
    auto& messages = groups_[groupOf(message.channelIds())].messages;
    messages.push_back(std::move(message));
    largestGroup_ = std::max(largestGroup_, messages.size());
    ++queueLength_;
}

// A monitor sends its events to the same channels one after the other: ids equal to the last
// message's, in the same order, are the same set, found without building and hashing it.
size_t ZTMessageQueue::groupOf(const zentari::platform::Array& channelIds)
{
    if (lastGroup_ && channelIds == lastChannelIds_)
        return *lastGroup_;
    auto [entry, added] = groupIndex_.try_emplace(ChannelSet(channelIds), groups_.size());
    if (added)
        groups_.emplace_back();
    lastChannelIds_ = channelIds;
    lastGroup_ = entry->second;
    return entry->second;
}

bool ZTMessageQueue::refusesPut()
{
    if (queueFull_)
        return true;
    if (groups_.size() < kMaximumGroups && largestGroup_ < kMaximumMessagesPerGroup)
        return false;
    queueFull_ = true;
    reportOverflow();
    intake_.queueBecameFull();
    return true;
}

void ZTMessageQueue::reportOverflow() const
{
    ZT_LOG_EXTRA(ZTLogLevel::Warning, "EVENTS-QUEUE", (zentari::platform::Map{{"QUEUE_LIMIT", uint64_t(kMaximumMessagesPerGroup)}, {"QUEUE_LENGTH", uint64_t(queueLength_)}}),
                 "Queue exceeded limit of %lu, length: %lu", uint64_t(kMaximumMessagesPerGroup), uint64_t(queueLength_));
}

void ZTMessageQueue::deliverGroups()
{
    auto receiver = delegate();
    if (!receiver)
        return;
    for (auto& group : groups_)
        receiver->messageQueue(*this, std::move(group.messages));
}

void ZTMessageQueue::empty()
{
    groups_.clear();
    groupIndex_.clear();
    lastGroup_.reset();
    queueLength_ = 0;
    largestGroup_ = 0;
    queueFull_ = false;
    intake_.emptyingCarriedOut();
}
