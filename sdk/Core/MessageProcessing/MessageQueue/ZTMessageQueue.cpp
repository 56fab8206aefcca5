#include "Core/MessageProcessing/MessageQueue/ZTMessageQueue.h"

#include <algorithm>

#include "Core/Environment/Logger/ZTLogger.h"

namespace {

// A drain that once carried a burst keeps at most this much room for the next one.
constexpr size_t kKeptIntakeCapacity = 4096;

platform::DispatchQueue::Options eventsQueueOptions()
{
    platform::DispatchQueue::Options options;
    options.qos = platform::DispatchQualityOfService::Utility;
    options.relativePriority = -15;
    return options;
}

}  // namespace

ZTMessageQueue::ChannelSet::ChannelSet(const platform::Array& channelIds)
{
    for (const auto& id : channelIds)
        if (!contains(id))
            ids.push_back(id);
}

bool ZTMessageQueue::ChannelSet::contains(const platform::Value& id) const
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

ZTMessageQueue::ZTMessageQueue() : eventsQueue_(platform::DispatchQueue::serial(kEventsQueueLabel, eventsQueueOptions())) {}

void ZTMessageQueue::setDelegate(std::weak_ptr<ZTMessageQueueDelegate> delegate)
{
    std::lock_guard lock(intakeMutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<ZTMessageQueueDelegate> ZTMessageQueue::delegate() const
{
    std::lock_guard lock(intakeMutex_);
    return delegate_.lock();
}

void ZTMessageQueue::put(std::shared_ptr<ZTMessage> message)
{
    if (message)
        submit({Operation::Kind::Put, std::move(message)});
}

void ZTMessageQueue::flush()
{
    submit({Operation::Kind::Flush, nullptr});
}

void ZTMessageQueue::reset()
{
    submit({Operation::Kind::Reset, nullptr});
}

void ZTMessageQueue::submit(Operation operation)
{
    {
        std::lock_guard lock(intakeMutex_);
        if (operation.kind == Operation::Kind::Put) {
            if (refusing_)
                return;
        } else {
            ++pendingEmptyings_;
            refusing_ = false;
        }
        intake_.push_back(std::move(operation));
        if (drainScheduled_)
            return;
        drainScheduled_ = true;
    }
    eventsQueue_->async([self = shared_from_this()] { self->drain(); });
}

void ZTMessageQueue::drain()
{
    {
        std::lock_guard lock(intakeMutex_);
        std::swap(intake_, draining_);
        drainScheduled_ = false;
    }
    for (auto& operation : draining_) {
        switch (operation.kind) {
        case Operation::Kind::Put: accept(std::move(operation.message)); break;
        case Operation::Kind::Flush: deliverGroups(); [[fallthrough]];
        case Operation::Kind::Reset: empty(); break;
        }
    }
    draining_.clear();
    if (draining_.capacity() > kKeptIntakeCapacity)
        draining_.shrink_to_fit();
}

void ZTMessageQueue::accept(std::shared_ptr<ZTMessage> message)
{
    if (refusesPut())
        return;
    ChannelSet channels(message->channelIds());
    auto [entry, added] = groupIndex_.try_emplace(std::move(channels), groups_.size());
    if (added)
        groups_.emplace_back();
    auto& messages = groups_[entry->second].messages;
    messages.push_back(std::move(message));
    largestGroup_ = std::max(largestGroup_, messages.size());
    ++queueLength_;
}

bool ZTMessageQueue::refusesPut()
{
    if (queueFull_)
        return true;
    if (groups_.size() < kMaximumGroups && largestGroup_ < kMaximumMessagesPerGroup)
        return false;
    queueFull_ = true;
    reportOverflow();
    std::lock_guard lock(intakeMutex_);
    refusing_ = pendingEmptyings_ == 0;
    return true;
}

void ZTMessageQueue::reportOverflow() const
{
    ZT_LOG_EXTRA(8, "EVENTS-QUEUE", (platform::Map{{"QUEUE_LIMIT", uint64_t(kMaximumMessagesPerGroup)}, {"QUEUE_LENGTH", uint64_t(queueLength_)}}),
                 "Queue exceeded limit of %lu, length: %lu", uint64_t(kMaximumMessagesPerGroup), uint64_t(queueLength_));
}

void ZTMessageQueue::deliverGroups()
{
    auto receiver = delegate();
    if (!receiver)
        return;
    for (const auto& group : groups_)
        receiver->messageQueue(*this, group.messages);
}

void ZTMessageQueue::empty()
{
    groups_.clear();
    groupIndex_.clear();
    queueLength_ = 0;
    largestGroup_ = 0;
    queueFull_ = false;
    std::lock_guard lock(intakeMutex_);
    --pendingEmptyings_;
}
