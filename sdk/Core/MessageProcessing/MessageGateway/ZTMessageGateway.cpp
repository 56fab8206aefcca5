#include "Core/MessageProcessing/MessageGateway/ZTMessageGateway.h"

#include <thread>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/RequestHandling/ResponseSender/ZTResponsePayload.h"
#include "platform/dispatch/DispatchGroup.h"

static_assert(ZTResponsePayload::kFrameLimit == ZTMessageGateway::kMaximumFrameSize, "answers are sized for the gateway's frames");

namespace {

// A list of messages as log lines show it: one message per line, in parentheses.
std::string describe(const std::vector<std::shared_ptr<ZTMessage>>& messages)
{
    std::string text = "(";
    for (size_t i = 0; i < messages.size(); ++i)
        text += (i ? ",\n    " : "\n    ") + messages[i]->description();
    return text + "\n)";
}

// A batch frame carries its sequence id first in its metadata; every other frame is stored with -1.
int64_t sequenceOfFrame(const zentari::platform::Bytes& frame)
{
    ZTMessagePackReader reader(zentari::platform::Bytes(frame.begin(), frame.begin() + std::min<size_t>(frame.size(), 32)));
    zentari::platform::Value type = reader.readObject();
    zentari::platform::Value metadata = reader.readObject();
    if (type.uint64() != uint64_t(ZTMessageTypeBatch) || !metadata.isArray() || metadata.array()->empty())
        return -1;
    const zentari::platform::Value& first = (*metadata.array())[0];
    if (auto value = first.uint64(); value && *value <= uint64_t(INT64_MAX))
        return int64_t(*value);
    return first.int64().value_or(-1);
}

zentari::platform::DispatchQueue::Options processingQueueOptions(const std::shared_ptr<zentari::platform::DispatchClock>& clock)
{
    zentari::platform::DispatchQueue::Options options;
    options.clock = clock;
    return options;
}

}  // namespace

ZTMessageGateway::Options ZTMessageGateway::Options::standard()
{
    return Options{std::chrono::seconds(1), std::chrono::milliseconds(100), nullptr};
}

std::shared_ptr<ZTMessageGateway> ZTMessageGateway::make(std::shared_ptr<ZTMessageQueue> messageQueue,
                                                         std::shared_ptr<ZTMessageStorage> messageStorage,
                                                         std::shared_ptr<ZTMessageCodec> messageCodec,
                                                         std::shared_ptr<ZTSessionConnectionControllerProtocol> sessionConnectionController,
                                                         std::shared_ptr<ZTRequestRouter> requestRouter)
{
    return make(std::move(messageQueue), std::move(messageStorage), std::move(messageCodec), std::move(sessionConnectionController),
                std::move(requestRouter), std::make_shared<ZTCounter>(), Options::standard());
}

std::shared_ptr<ZTMessageGateway> ZTMessageGateway::make(std::shared_ptr<ZTMessageQueue> messageQueue,
                                                         std::shared_ptr<ZTMessageStorage> messageStorage,
                                                         std::shared_ptr<ZTMessageCodec> messageCodec,
                                                         std::shared_ptr<ZTSessionConnectionControllerProtocol> sessionConnectionController,
                                                         std::shared_ptr<ZTRequestRouter> requestRouter,
                                                         std::shared_ptr<ZTCounter> sequenceIdGenerator, Options options)
{
    std::shared_ptr<ZTMessageGateway> gateway(new ZTMessageGateway(std::move(messageQueue), std::move(messageStorage),
                                                                   std::move(messageCodec), std::move(sessionConnectionController),
                                                                   std::move(requestRouter), std::move(sequenceIdGenerator), options));
    gateway->messageQueue_->setDelegate(gateway);
    gateway->sessionConnectionController_->setDelegate(gateway);
    gateway->startProcessingMessages();
    return gateway;
}

ZTMessageGateway::ZTMessageGateway(std::shared_ptr<ZTMessageQueue> messageQueue, std::shared_ptr<ZTMessageStorage> messageStorage,
                                   std::shared_ptr<ZTMessageCodec> messageCodec,
                                   std::shared_ptr<ZTSessionConnectionControllerProtocol> sessionConnectionController,
                                   std::shared_ptr<ZTRequestRouter> requestRouter, std::shared_ptr<ZTCounter> sequenceIdGenerator,
                                   Options options)
    : messageQueue_(std::move(messageQueue)), messageStorage_(std::move(messageStorage)), messageCodec_(std::move(messageCodec)),
      sessionConnectionController_(std::move(sessionConnectionController)), requestRouter_(std::move(requestRouter)),
      sequenceIDGenerator_(std::move(sequenceIdGenerator)), preprocessor_(sequenceIDGenerator_), options_(std::move(options)),
      processingQueue_(zentari::platform::DispatchQueue::serial(kProcessingQueueLabel, processingQueueOptions(options_.clock)))
{
}

ZTMessageGateway::~ZTMessageGateway()
{
    disconnectSenders();
}

void ZTMessageGateway::startProcessingMessages()
{
    std::lock_guard lock(mutex_);
    if (messageProcessingTimer_) {
        messageProcessingTimer_->cancel();
    } else {
        // The first batch after a restart is number 1 also when the stopped session's close has not
        // come yet (it then finds processing running and does not reset the sequence itself).
        messageQueue_->eventsQueue()->async([counter = sequenceIDGenerator_] { counter->reset(); });
        messageStorage_->clean();
    }
    zentari::platform::DispatchTimer::Schedule schedule{options_.flushInterval, options_.flushInterval, options_.flushLeeway};
    messageProcessingTimer_ = zentari::platform::DispatchTimer::start(processingQueue_, schedule, weak_from_this(),
                                                             [](ZTMessageGateway& gateway) { gateway.processMessages(); });
}

void ZTMessageGateway::stopProcessingMessages()
{
    std::lock_guard lock(mutex_);
    if (messageProcessingTimer_)
        messageProcessingTimer_->cancel();
    messageProcessingTimer_.reset();
}

bool ZTMessageGateway::processingStopped() const
{
    std::lock_guard lock(mutex_);
    return !messageProcessingTimer_;
}

bool ZTMessageGateway::flushPendingMessages(std::chrono::steady_clock::time_point deadline)
{
    auto handedOver = zentari::platform::DispatchGroup::make();
    handedOver->enter();
    messageQueue_->flush();
    // Runs once the flush, and every put before it, took effect: the groups went to sendOrStore.
    messageQueue_->eventsQueue()->async([handedOver] { handedOver->leave(); });
    if (!handedOver->wait(std::chrono::duration_cast<zentari::platform::DispatchClock::Duration>(deadline - std::chrono::steady_clock::now())))
        return false;
    // The socket writes on its own thread; a frame it has only taken is lost if the process ends now.
    while (sessionConnectionController_->unsentBytes() > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void ZTMessageGateway::processMessages()
{
    messageQueue_->flush();
}

void ZTMessageGateway::sendMessage(const std::shared_ptr<ZTMessage>& message)
{
    if (!message)
        return;
    if (message->type() == ZTMessageTypeResponse)
        sendOrStoreMessages({message}, nullptr);
    else
        messageQueue_->put(message);
}

void ZTMessageGateway::sendEventMessage(ZTMessage event)
{
    messageQueue_->put(std::move(event));
}

void ZTMessageGateway::messageQueue(ZTMessageQueue&, std::vector<ZTMessage> messages)
{
    sendOrStoreMessages(preprocessor_.preprocessMessages(std::move(messages)), &eventsQueueCompressionBuffer_);
}

void ZTMessageGateway::sendOrStoreMessages(const std::vector<std::shared_ptr<ZTMessage>>& processed, zentari::platform::Bytes* compressionBuffer)
{
    if (processed.empty())
        return;
    sendOrStore(encode(processed, compressionBuffer), processed);
}

std::vector<ZTMessageGateway::Frame> ZTMessageGateway::encode(const std::vector<std::shared_ptr<ZTMessage>>& messages,
                                                              zentari::platform::Bytes* compressionBuffer) const
{
    bool compress = sessionConnectionController_->sessionRequiresCompression();
    std::vector<Frame> frames;
    frames.reserve(messages.size());
    for (const auto& message : messages) {
        if (compress)
            message->setCompressionType(ZTCompressionTypeLZ4);
        auto bytes = compressionBuffer ? messageCodec_->encodeMessage(*message, *compressionBuffer) : messageCodec_->encodeMessage(*message);
        if (!bytes)
            continue;
        if (bytes->size() > kMaximumFrameSize) {
            ZT_LOG_EXTRA(ZTLogLevel::Warning, "MESSAGE-GATEWAY", (zentari::platform::Map{{"MESSAGE SIZE", uint64_t(bytes->size())}, {"LIMIT", uint64_t(kMaximumFrameSize)}}),
                         "Message size exceeded size limit");
            bytes = encodeRefusal(*message, bytes->size(), compress);
            if (!bytes)
                continue;
        }
        frames.push_back({std::move(bytes), message->sequenceID()});
    }
    return frames;
}

// The service waits for exactly one answer per request: a response too large for a frame is
// replaced by a failure for the same request. An event that does not fit is only dropped.
std::shared_ptr<const zentari::platform::Bytes> ZTMessageGateway::encodeRefusal(const ZTMessage& message, size_t frameSize, bool compress) const
{
    auto refusal = ZTErrorSender::refusalOfOversizedResponse(message, frameSize, kMaximumFrameSize);
    if (!refusal)
        return nullptr;
    if (compress)
        refusal->setCompressionType(ZTCompressionTypeLZ4);
    auto bytes = messageCodec_->encodeMessage(*refusal);
    return bytes && bytes->size() <= kMaximumFrameSize ? bytes : nullptr;
}

void ZTMessageGateway::sendOrStore(const std::vector<Frame>& frames, const std::vector<std::shared_ptr<ZTMessage>>& messages)
{
    std::lock_guard lock(mutex_);
    if (!replayed_ || !sessionConnectionController_->sessionAvailable()) {
        ZT_LOG(ZTLogLevel::Routine, "MESSAGE-GATEWAY", "Dumping messags to storage: %@", describe(messages));
        store(frames, 0);
        return;
    }
    ZT_LOG(ZTLogLevel::Routine, "MESSAGE-GATEWAY", "Sending messages to session: %@", describe(messages));
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!sessionConnectionController_->sendData(frames[i].bytes)) {
            // Everything after a refused frame waits behind it in the store until the next replay.
            replayed_ = false;
            store(frames, i);
            return;
        }
    }
}

void ZTMessageGateway::store(const std::vector<Frame>& frames, size_t first)
{
    int64_t sessionID = sessionConnectionController_->sessionID();
    for (size_t i = first; i < frames.size(); ++i) {
        ZTPersistentMessage message(*frames[i].bytes, frames[i].sequenceID, sessionID);
        ZT_LOG(ZTLogLevel::Routine, "MESSAGE-GATEWAY", "Dumping message to storage: %@", message.description());
        messageStorage_->addMessage(message);
    }
}

size_t ZTMessageGateway::replayStoredMessages()
{
    const uint64_t closesBefore = closes_;
    size_t sent = 0;
    for (;;) {
        std::vector<ZTPersistentMessage> chunk = messageStorage_->takeOldestMessages(kReplayChunkBytes);
        if (chunk.empty())
            break;
        size_t sentOfChunk = 0;
        while (sentOfChunk < chunk.size() &&
               sessionConnectionController_->sendData(std::make_shared<const zentari::platform::Bytes>(chunk[sentOfChunk].payload())))
            ++sentOfChunk;
        sent += sentOfChunk;
        if (sentOfChunk < chunk.size()) {
            chunk.erase(chunk.begin(), chunk.begin() + std::ptrdiff_t(sentOfChunk));
            messageStorage_->addMessagesAhead(chunk);
            replayed_ = false;
            return sent;
        }
    }
    replayed_ = closes_ == closesBefore;
    return sent;
}

void ZTMessageGateway::resumeReplay()
{
    std::lock_guard lock(mutex_);
    if (!replayed_ && sessionConnectionController_->sessionAvailable())
        replayStoredMessages();
}

void ZTMessageGateway::sessionControllerDidOpenConnection(ZTSessionConnectionControllerProtocol&)
{
    ZT_LOG(ZTLogLevel::Routine, "MESSAGE-GATEWAY", "Session started");
    messageCodec_->dataCompressor()->beginConnection();
    {
        std::lock_guard lock(mutex_);
        replayStoredMessages();
    }
    ZT_LOG(ZTLogLevel::Routine, "MESSAGE-GATEWAY", "Storage cleaned");
}

void ZTMessageGateway::sessionControllerDidRestoreConnection(ZTSessionConnectionControllerProtocol&)
{
    ZT_LOG(ZTLogLevel::Routine, "MESSAGE-GATEWAY", "Session restored");
    messageCodec_->dataCompressor()->beginConnection();
    size_t sent;
    {
        std::lock_guard lock(mutex_);
        sent = replayStoredMessages();
    }
    ZT_LOG(ZTLogLevel::Routine, "MESSAGE-GATEWAY", "Stored messages sent: %i", int(sent));
}

void ZTMessageGateway::sessionControllerDidCloseConnection(ZTSessionConnectionControllerProtocol&)
{
    ZT_LOG(ZTLogLevel::Routine, "MESSAGE-GATEWAY", "Session dropped");
    std::lock_guard lock(mutex_);
    replayed_ = false;
    ++closes_;
    if (!messageProcessingTimer_) {
        messageQueue_->reset();
        // After the reset has taken effect, so that a flush still pending before it numbers its
        // batch in the old sequence.
        messageQueue_->eventsQueue()->async([counter = sequenceIDGenerator_] { counter->reset(); });
    } else {
        messageQueue_->flush();
    }
}

void ZTMessageGateway::sessionControllerDidDrain(ZTSessionConnectionControllerProtocol&)
{
    resumeReplay();
}

void ZTMessageGateway::sessionControllerDidReturnUnsentFrames(ZTSessionConnectionControllerProtocol&,
                                                              const std::vector<zentari::platform::Bytes>& frames)
{
    ZT_LOG(ZTLogLevel::Routine, "MESSAGE-GATEWAY", "Frames returned unsent: %i", int(frames.size()));
    std::lock_guard lock(mutex_);
    const int64_t sessionID = sessionConnectionController_->sessionID();
    std::vector<ZTPersistentMessage> messages;
    messages.reserve(frames.size());
    for (const auto& frame : frames)
        messages.emplace_back(frame, sequenceOfFrame(frame), sessionID);
    // Older than every frame stored since: they were taken before any of those was refused.
    messageStorage_->addMessagesAhead(messages);
    // Of an earlier socket while a newer session already sends live: live frames wait behind them.
    replayed_ = false;
    if (sessionConnectionController_->sessionAvailable())
        replayStoredMessages();
}

void ZTMessageGateway::sessionController(ZTSessionConnectionControllerProtocol&, const zentari::platform::Value& message)
{
    const zentari::platform::Bytes* data = message.data();
    if (!data)
        return;
    if (auto request = messageCodec_->decodeData(*data))
        requestRouter_->routeRequest(request);
}
