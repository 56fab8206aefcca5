#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Core/MessageProcessing/MessageGateway/ZTMessagePreprocessor.h"
#include "Core/MessageProcessing/MessageGateway/ZTMessageSending.h"
#include "Core/MessageProcessing/MessageQueue/ZTMessageQueue.h"
#include "Core/MessageProcessing/MessageQueue/ZTMessageStorage.h"
#include "Core/Networking/Session/SessionController/ZTSessionConnectionControllerDelegate.h"
#include "Core/Networking/Session/SessionController/ZTSessionConnectionControllerProtocol.h"
#include "Core/Protocol/MessageCodec/ZTMessageCodec.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Core/Utilities/ZTCounter.h"
#include "platform/dispatch/DispatchClock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchTimer.h"

// The hub between the monitors and the session. Events wait in the message queue until the flush
// timer fires; each flushed group becomes at most one batch with the next sequence id; responses
// leave at once, on the caller's thread. Every frame goes to the connection controller while a
// session is open and its stored frames have been replayed, and to the offline store otherwise.
// Incoming binary messages are decoded into requests and routed on the caller's thread.
//
// Ordering: the decision to send or store, the sending or storing itself, the replay of the store
// and the end of a session all happen under the gateway's lock, which is taken before any lock of
// the controller. So no live frame overtakes a stored one, nothing is stored once a replay has
// taken the store's rows, and a frame the controller refuses is stored ahead of every later one.
class ZTMessageGateway final : public ZTMessageSending,
                               public ZTMessageQueueDelegate,
                               public ZTSessionConnectionControllerDelegate,
                               public std::enable_shared_from_this<ZTMessageGateway> {
public:
    static constexpr size_t kMaximumFrameSize = 5242880;
    static constexpr const char* kProcessingQueueLabel = "com.zentari.processingQueue";
    // Stored frames are read and handed to the socket this many bytes at a time; the next chunk
    // waits until the socket has room, so a long outage never comes back into memory at once.
    static constexpr size_t kReplayChunkBytes = size_t(1) << 20;

    struct Options {
        std::chrono::nanoseconds flushInterval;
        std::chrono::nanoseconds flushLeeway;
        // The clock of the flush timer; the steady clock when empty.
        std::shared_ptr<zentari::platform::DispatchClock> clock;

        // A flush every second, 0.1 s of leeway, on the steady clock.
        static Options standard();
    };

    // Becomes the delegate of the queue and of the controller, and starts processing (which empties
    // the store). Sequence ids come from a counter of its own.
    static std::shared_ptr<ZTMessageGateway> make(std::shared_ptr<ZTMessageQueue> messageQueue,
                                                  std::shared_ptr<ZTMessageStorage> messageStorage,
                                                  std::shared_ptr<ZTMessageCodec> messageCodec,
                                                  std::shared_ptr<ZTSessionConnectionControllerProtocol> sessionConnectionController,
                                                  std::shared_ptr<ZTRequestRouter> requestRouter);
    static std::shared_ptr<ZTMessageGateway> make(std::shared_ptr<ZTMessageQueue> messageQueue,
                                                  std::shared_ptr<ZTMessageStorage> messageStorage,
                                                  std::shared_ptr<ZTMessageCodec> messageCodec,
                                                  std::shared_ptr<ZTSessionConnectionControllerProtocol> sessionConnectionController,
                                                  std::shared_ptr<ZTRequestRouter> requestRouter,
                                                  std::shared_ptr<ZTCounter> sequenceIdGenerator, Options options);

    ~ZTMessageGateway() override;
    ZTMessageGateway(const ZTMessageGateway&) = delete;
    ZTMessageGateway& operator=(const ZTMessageGateway&) = delete;

    // (Re)starts the flush timer; empties the store only when processing was stopped, so that a
    // start while running loses nothing.
    void startProcessingMessages();
    // Stops the flush timer. What is queued stays until the connection closes, which drops it.
    void stopProcessingMessages();
    bool processingStopped() const;
    // Hands everything queued so far to the session (or the offline store) now, and waits until that
    // happened and the socket wrote it, or the deadline passed; false when the deadline came first. The wait takes no lock of
    // the SDK, so a thread that ends the process can use it without hanging.
    bool flushPendingMessages(std::chrono::steady_clock::time_point deadline);

    // A response (type 30) is encoded and sent or stored at once, on this thread; everything else is
    // queued.
    void sendMessage(const std::shared_ptr<ZTMessage>& message) override;
    // Queued by value.
    void sendEventMessage(ZTMessage event) override;

    void messageQueue(ZTMessageQueue& queue, std::vector<ZTMessage> messages) override;

    void sessionControllerDidOpenConnection(ZTSessionConnectionControllerProtocol& controller) override;
    void sessionControllerDidRestoreConnection(ZTSessionConnectionControllerProtocol& controller) override;
    void sessionControllerDidCloseConnection(ZTSessionConnectionControllerProtocol& controller) override;
    void sessionController(ZTSessionConnectionControllerProtocol& controller, const zentari::platform::Value& message) override;
    void sessionControllerDidDrain(ZTSessionConnectionControllerProtocol& controller) override;
    void sessionControllerDidReturnUnsentFrames(ZTSessionConnectionControllerProtocol& controller,
                                                const std::vector<zentari::platform::Bytes>& frames) override;

    const std::shared_ptr<ZTMessageQueue>& messageQueue() const { return messageQueue_; }
    const std::shared_ptr<ZTMessageStorage>& messageStorage() const { return messageStorage_; }
    const std::shared_ptr<ZTMessageCodec>& messageCodec() const { return messageCodec_; }
    const std::shared_ptr<ZTSessionConnectionControllerProtocol>& sessionConnectionController() const
    {
        return sessionConnectionController_;
    }
    const std::shared_ptr<ZTRequestRouter>& requestRouter() const { return requestRouter_; }
    const std::shared_ptr<ZTCounter>& sequenceIDGenerator() const { return sequenceIDGenerator_; }
    const std::shared_ptr<zentari::platform::DispatchQueue>& processingQueue() const { return processingQueue_; }

private:
    struct Frame {
        std::shared_ptr<const zentari::platform::Bytes> bytes;
        int64_t sequenceID;
    };

    ZTMessageGateway(std::shared_ptr<ZTMessageQueue> messageQueue, std::shared_ptr<ZTMessageStorage> messageStorage,
                     std::shared_ptr<ZTMessageCodec> messageCodec,
                     std::shared_ptr<ZTSessionConnectionControllerProtocol> sessionConnectionController,
                     std::shared_ptr<ZTRequestRouter> requestRouter, std::shared_ptr<ZTCounter> sequenceIdGenerator, Options options);

    // The timer's tick.
    void processMessages();
    // Encodes messages that are ready to leave and sends or stores their frames. With a compression
    // buffer, the caller's, kept from call to call.
    void sendOrStoreMessages(const std::vector<std::shared_ptr<ZTMessage>>& processed, zentari::platform::Bytes* compressionBuffer);
    std::vector<Frame> encode(const std::vector<std::shared_ptr<ZTMessage>>& messages, zentari::platform::Bytes* compressionBuffer) const;
    // The frame of the failure that answers an oversized response in its place; null for any other message.
    std::shared_ptr<const zentari::platform::Bytes> encodeRefusal(const ZTMessage& message, size_t frameSize, bool compress) const;
    void sendOrStore(const std::vector<Frame>& frames, const std::vector<std::shared_ptr<ZTMessage>>& messages);
    void store(const std::vector<Frame>& frames, size_t first);
    // Sends the stored frames in order, chunk by chunk, until the store is empty or the controller
    // refuses one (which goes back ahead of the rest); returns how many were sent. Sets `replayed_`
    // when the store was emptied with no close meanwhile.
    size_t replayStoredMessages();
    // Replays what is stored if the session is open and live frames are waiting behind the store.
    void resumeReplay();

    const std::shared_ptr<ZTMessageQueue> messageQueue_;
    const std::shared_ptr<ZTMessageStorage> messageStorage_;
    const std::shared_ptr<ZTMessageCodec> messageCodec_;
    const std::shared_ptr<ZTSessionConnectionControllerProtocol> sessionConnectionController_;
    const std::shared_ptr<ZTRequestRouter> requestRouter_;
    const std::shared_ptr<ZTCounter> sequenceIDGenerator_;
    const ZTMessagePreprocessor preprocessor_;
    const Options options_;
    const std::shared_ptr<zentari::platform::DispatchQueue> processingQueue_;
    // Flushed groups are encoded on the events queue only, one after the other.
    zentari::platform::Bytes eventsQueueCompressionBuffer_;

    // Recursive, so that a controller that reports a close from inside sendData finds the gateway
    // in a consistent state instead of deadlocking it.
    mutable std::recursive_mutex mutex_;
    std::shared_ptr<zentari::platform::DispatchTimer> messageProcessingTimer_;
    // The stored frames of the current session have all been sent: live frames may follow them.
    bool replayed_ = false;
    // Closes seen so far; a replay that saw one meanwhile does not count.
    uint64_t closes_ = 0;
};
