#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Core/MessageProcessing/MessageQueue/ZTMessageQueueDelegate.h"
#include "Core/MessageProcessing/MessageQueue/ZTMessageQueueIntake.h"
#include "Core/Protocol/MessageCodec/ZTMessage.h"
#include "platform/dispatch/DispatchQueue.h"

// Outgoing messages held in memory until the next flush, grouped by the set of channel ids they are
// addressed to (order and repeats of the ids do not matter; no ids is the group of the empty set).
// At most 1000 groups and 1000 messages in any group: once a limit is reached every put is refused
// until the queue is emptied.
//
// put, flush and reset return at once and take effect on the events queue, in the order each thread
// called them. They reach it through the intake, which the events queue takes from when a flush or
// reset comes or enough puts have gathered: a put costs the host's thread an append under a lock it
// seldom shares, and a put that is sure to be refused costs a flag read. Blocks handed to
// eventsQueue() after a flush or reset run after it, and every put before it, have taken effect.
class ZTMessageQueue : public std::enable_shared_from_this<ZTMessageQueue> {
public:
    static constexpr size_t kMaximumGroups = 1000;
    static constexpr size_t kMaximumMessagesPerGroup = 1000;
    static constexpr const char* kEventsQueueLabel = "zentari.sdk.messagesQueue";

    static std::shared_ptr<ZTMessageQueue> make();

    ZTMessageQueue(const ZTMessageQueue&) = delete;
    ZTMessageQueue& operator=(const ZTMessageQueue&) = delete;

    void put(std::shared_ptr<ZTMessage> message);
    // The same for a message made for the queue alone: it travels by value up to the delegate.
    void put(ZTMessage message);
    // Hands every group to the delegate, then empties the queue.
    void flush();
    // Empties the queue without handing anything over.
    void reset();

    // Held weakly.
    void setDelegate(std::weak_ptr<ZTMessageQueueDelegate> delegate);
    std::shared_ptr<ZTMessageQueueDelegate> delegate() const;

    const std::shared_ptr<zentari::platform::DispatchQueue>& eventsQueue() const { return eventsQueue_; }

private:
    // The set of a message's channel ids: each id once, compared and hashed without regard to order.
    struct ChannelSet {
        zentari::platform::Array ids;

        explicit ChannelSet(const zentari::platform::Array& channelIds);
        bool contains(const zentari::platform::Value& id) const;
        bool operator==(const ChannelSet& other) const;
        size_t hash() const;
    };
    struct ChannelSetHash {
        size_t operator()(const ChannelSet& set) const { return set.hash(); }
    };
    struct Group {
        std::vector<ZTMessage> messages;
    };

    ZTMessageQueue();

    void requestDrain();
    void drain();

    // On the events queue only.
    void accept(ZTMessage& message);
    size_t groupOf(const zentari::platform::Array& channelIds);
    bool refusesPut();
    void reportOverflow() const;
    void deliverGroups();
    void empty();

    const std::shared_ptr<zentari::platform::DispatchQueue> eventsQueue_;

    ZTMessageQueueIntake intake_;
    std::atomic<bool> drainRequested_{false};
    mutable std::mutex delegateMutex_;
    std::weak_ptr<ZTMessageQueueDelegate> delegate_;

    // State of the events queue.
    std::vector<Group> groups_;
    std::unordered_map<ChannelSet, size_t, ChannelSetHash> groupIndex_;
    zentari::platform::Array lastChannelIds_;
    std::optional<size_t> lastGroup_;
    size_t queueLength_ = 0;
    size_t largestGroup_ = 0;
    bool queueFull_ = false;
};
