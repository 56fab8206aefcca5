#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Core/MessageProcessing/MessageQueue/ZTMessageQueueDelegate.h"
#include "Core/Protocol/MessageCodec/ZTMessage.h"
#include "platform/dispatch/DispatchQueue.h"

// Outgoing messages held in memory until the next flush, grouped by the set of channel ids they are
// addressed to (order and repeats of the ids do not matter; no ids is the group of the empty set).
// At most 1000 groups and 1000 messages in any group: once a limit is reached every put is refused
// until the queue is emptied.
//
// put, flush and reset return at once and take effect on the events queue, in the order they were
// called. They reach it through one locked hand-over list that a single block drains, so a put costs
// the host's thread a lock and an append, and a put that is sure to be refused costs only the lock.
// Blocks handed to eventsQueue() after a call run after that call has taken effect.
class ZTMessageQueue : public std::enable_shared_from_this<ZTMessageQueue> {
public:
    static constexpr size_t kMaximumGroups = 1000;
    static constexpr size_t kMaximumMessagesPerGroup = 1000;
    static constexpr const char* kEventsQueueLabel = "zentari.sdk.messagesQueue";

    static std::shared_ptr<ZTMessageQueue> make();

    ZTMessageQueue(const ZTMessageQueue&) = delete;
    ZTMessageQueue& operator=(const ZTMessageQueue&) = delete;

    void put(std::shared_ptr<ZTMessage> message);
    // Hands every group to the delegate, then empties the queue.
    void flush();
    // Empties the queue without handing anything over.
    void reset();

    // Held weakly.
    void setDelegate(std::weak_ptr<ZTMessageQueueDelegate> delegate);
    std::shared_ptr<ZTMessageQueueDelegate> delegate() const;

    const std::shared_ptr<platform::DispatchQueue>& eventsQueue() const { return eventsQueue_; }

private:
    struct Operation {
        enum class Kind { Put, Flush, Reset };
        Kind kind;
        std::shared_ptr<ZTMessage> message;
    };
    // The set of a message's channel ids: each id once, compared and hashed without regard to order.
    struct ChannelSet {
        platform::Array ids;

        explicit ChannelSet(const platform::Array& channelIds);
        bool contains(const platform::Value& id) const;
        bool operator==(const ChannelSet& other) const;
        size_t hash() const;
    };
    struct ChannelSetHash {
        size_t operator()(const ChannelSet& set) const { return set.hash(); }
    };
    struct Group {
        std::vector<std::shared_ptr<ZTMessage>> messages;
    };

    ZTMessageQueue();

    void submit(Operation operation);
    void drain();

    // On the events queue only.
    void accept(std::shared_ptr<ZTMessage> message);
    bool refusesPut();
    void reportOverflow() const;
    void deliverGroups();
    void empty();

    const std::shared_ptr<platform::DispatchQueue> eventsQueue_;

    // The hand-over list and what the callers may know of the queue's state without reaching it.
    mutable std::mutex intakeMutex_;
    std::vector<Operation> intake_;
    bool drainScheduled_ = false;
    // Flushes and resets handed over and not yet carried out.
    size_t pendingEmptyings_ = 0;
    // The queue is full and nothing will empty it before the next put is carried out.
    bool refusing_ = false;
    std::weak_ptr<ZTMessageQueueDelegate> delegate_;

    // State of the events queue.
    std::vector<Operation> draining_;
    std::vector<Group> groups_;
    std::unordered_map<ChannelSet, size_t, ChannelSetHash> groupIndex_;
    size_t queueLength_ = 0;
    size_t largestGroup_ = 0;
    bool queueFull_ = false;
};
