#include "Core/Networking/Session/SessionController/ZTSessionConnectionController.h"

#include <chrono>
#include <utility>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Networking/Session/SessionController/ZTSessionConnectionControllerDelegate.h"
#include "Core/Networking/Session/SessionStarter/ZTSessionAPIConstants.h"
#include "Core/Networking/WebSocket/ZTWebSocketErrorMapping.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/text/SecretMask.h"

namespace {

constexpr const char* kRetryQueueLabel = "zentari.sdk.sessionQueue";
constexpr int64_t kNormalClosure = 1000;

bool isConfigurationError(const zentari::platform::Error& error)
{
    return error.domain() == kZTAPIErrorDomain &&
           (error.code() == ZTAPIErrorAppNotFound || error.code() == ZTAPIErrorInvalidParams ||
            error.code() == ZTAPIErrorPlatformMismatch);
}

std::shared_ptr<zentari::platform::DispatchQueue> makeRetryQueue(const std::shared_ptr<zentari::platform::DispatchClock>& clock)
{
    zentari::platform::DispatchQueue::Options options;
    options.clock = clock;
    return zentari::platform::DispatchQueue::serial(kRetryQueueLabel, options);
}

ZTRetryScheduler makeScheduler(const std::optional<uint64_t>& seed)
{
    return seed ? ZTRetryScheduler(*seed) : ZTRetryScheduler();
}

}  // namespace

std::shared_ptr<ZTSessionConnectionController> ZTSessionConnectionController::make(
    std::shared_ptr<ZTSessionStarter> sessionStarter, std::shared_ptr<ZTWebSocketService> webSocketService,
    std::shared_ptr<ZTReachability> reachability, Options options)
{
    auto controller = std::make_shared<ZTSessionConnectionController>(Passkey{}, std::move(sessionStarter), webSocketService,
                                                                      std::move(reachability), std::move(options));
    webSocketService->setDelegate(controller);
    return controller;
}

ZTSessionConnectionController::ZTSessionConnectionController(Passkey, std::shared_ptr<ZTSessionStarter> sessionStarter,
                                                             std::shared_ptr<ZTWebSocketService> webSocketService,
                                                             std::shared_ptr<ZTReachability> reachability, Options options)
    : sessionStarter_(std::move(sessionStarter)),
      webSocketService_(std::move(webSocketService)),
      reachability_(std::move(reachability)),
      socketBuilder_(options.socketBuilder ? options.socketBuilder
                                           : std::make_shared<ZTWebSocketBuilder>(std::make_shared<ZTSessionHeaderBuilder>())),
      retryQueue_(makeRetryQueue(options.retryClock)),
      retryScheduler_(makeScheduler(options.randomSeed))
{
}

void ZTSessionConnectionController::assignRequest(ZTStartSessionRequest request)
{
    std::lock_guard lock(mutex_);
    sessionRequest_ = std::move(request);
    publishSnapshotLocked();
}

void ZTSessionConnectionController::setControlEventCallback(ControlEventCallback callback)
{
    std::lock_guard lock(mutex_);
    controlEventCallback_ = std::move(callback);
}

void ZTSessionConnectionController::start()
{
    std::optional<ZTStartSessionRequest> request;
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Idle)
            return;
        request = beginSessionLocked();
        generation = generation_;
    }
    if (request)
        sendStartSession(std::move(*request), generation);
}

void ZTSessionConnectionController::stop()
{
    bool stopReachability;
    {
        std::lock_guard lock(mutex_);
        stopReachability = abandonGenerationLocked();
        state_ = State::Idle;
        if (sessionRequest_)
            sessionRequest_->presentConnectionToken.reset();
        publishSnapshotLocked();
    }
    if (stopReachability)
        reachability_->stop();
}

void ZTSessionConnectionController::restartSession()
{
    std::optional<ZTStartSessionRequest> request;
    uint64_t generation;
    bool stopReachability;
    {
        std::lock_guard lock(mutex_);
        if (!sessionRequest_)
            return;
        stopReachability = abandonGenerationLocked();
        request = beginSessionLocked();
        generation = generation_;
    }
    if (stopReachability)
        reachability_->stop();
    if (request)
        sendStartSession(std::move(*request), generation);
}

bool ZTSessionConnectionController::abandonGenerationLocked()
{
    ++generation_;
    pendingBackOff_.cancel();
    pendingBackOff_ = {};
    if (connection_ != 0) {
        closedConnection_ = connection_;
        connection_ = 0;
        // The service calls nothing of ours synchronously, so closing under the lock is safe, and
        // it keeps a socket of a newer session from being the one closed.
        webSocketService_->close();
    }
    sessionStarted_ = false;
    return state_ == State::WaitingForReachability;
}

std::optional<ZTStartSessionRequest> ZTSessionConnectionController::beginSessionLocked()
{
    if (!sessionRequest_)
        return std::nullopt;
    ++generation_;
    state_ = State::Requesting;
    // There is no key pair in this system.
    sessionRequest_->updatePublicKey(std::nullopt);
    return sessionRequest_;
}

void ZTSessionConnectionController::sendStartSession(ZTStartSessionRequest request, uint64_t generation)
{
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Requesting session, key: %@, endpoint: %@", zentari::platform::SecretMask::mask(request.apiKey),
           request.endpoint.absoluteString());
    std::weak_ptr<ZTSessionConnectionController> weakSelf = weak_from_this();
    sessionStarter_->startSessionWithRequest(
        request, [weakSelf, generation](std::shared_ptr<ZTStartSessionResponse> response, std::optional<zentari::platform::Error> error) {
            if (auto self = weakSelf.lock())
                self->handleStartAnswer(generation, std::move(response), std::move(error));
        });
}

void ZTSessionConnectionController::handleStartAnswer(uint64_t generation, std::shared_ptr<ZTStartSessionResponse> response,
                                                      std::optional<zentari::platform::Error> error)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || state_ != State::Requesting)
            return;
        if (response) {
            const int64_t previous = sessionRequest_->lastSessionID.value_or(0);
            sessionRequest_->presentConnectionToken = response->connectionToken;
            publishSnapshotLocked();
            sessionWasRestored_ = previous == response->sessionId;
            ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Started session, ID: %i (previous: %i), token: %@", response->sessionId, previous,
                   zentari::platform::SecretMask::mask(response->connectionToken.value_or("")));
            sessionRequest_->lastSessionID = response->sessionId;
            sessionPublicURL_ = response->sessionURL;
            const auto info = sessionRequest_->installationInfo ? sessionRequest_->installationInfo
                                                                : std::make_shared<ZTInstallationInfo>();
            zentari::platform::Error socketError;
            if (auto socket = socketBuilder_->socketFromResponse(*response, *info, &socketError)) {
                state_ = State::Connecting;
                connection_ = webSocketService_->openWithSocket(std::move(socket));
                return;
            }
            error = socketError;
        }
        state_ = State::Idle;
        sessionStarted_ = false;
    }
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Failed to get session model, error: %@", error ? error->description() : std::string("(null)"));
    attemptConnectionRetryAfterError(generation, error);
}

ZTSessionConnectionController::SocketEnd ZTSessionConnectionController::socketEnded(uint64_t connection, uint64_t& generation)
{
    std::lock_guard lock(mutex_);
    generation = generation_;
    if (connection != 0 && connection == closedConnection_) {
        closedConnection_ = 0;
        // A newer session already open is not to be reset by the end of the old socket.
        return state_ == State::Open ? SocketEnd::Ignored : SocketEnd::StoppedSocket;
    }
    if (connection == 0 || connection != connection_)
        return SocketEnd::Ignored;
    connection_ = 0;
    state_ = State::Idle;
    sessionStarted_ = false;
    return SocketEnd::Failure;
}

void ZTSessionConnectionController::webSocketServiceDidOpenConnection(ZTWebSocketService&, uint64_t connection)
{
    bool restored;
    std::optional<zentari::platform::Map> pendingMetadata;
    std::string token;
    {
        std::lock_guard lock(mutex_);
        if (connection == 0 || connection != connection_ || state_ != State::Connecting)
            return;
        state_ = State::Open;
        sessionStarted_ = true;
        retryScheduler_.reset();
        restored = sessionWasRestored_;
        if (std::exchange(needsMetadataUpdate_, false)) {
            pendingMetadata = sessionRequest_->metadata;
            token = sessionRequest_->presentConnectionToken.value_or("");
        }
    }
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Web Socket opened connection");
    if (auto target = delegate()) {
        if (restored)
            target->sessionControllerDidRestoreConnection(*this);
        else
            target->sessionControllerDidOpenConnection(*this);
    }
    deliverControlEvent(ZTControlEventConnectionOpened);
    if (pendingMetadata)
        sessionStarter_->updateMetadata(*pendingMetadata, token);
}

void ZTSessionConnectionController::webSocketServiceDidReceiveMessage(ZTWebSocketService&, uint64_t connection,
                                                                      const zentari::platform::Value& message)
{
    {
        std::lock_guard lock(mutex_);
        if (connection == 0 || connection != connection_)
            return;
    }
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Web Socket got message");
    if (auto target = delegate())
        target->sessionController(*this, message);
}

void ZTSessionConnectionController::webSocketServiceDidFailWithError(ZTWebSocketService&, uint64_t connection,
                                                                     const zentari::platform::Error& error)
{
    uint64_t generation;
    const SocketEnd end = socketEnded(connection, generation);
    if (end == SocketEnd::Ignored)
        return;
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Web Socket failed: %@", error);
    if (end == SocketEnd::Failure)
        attemptConnectionRetryAfterError(generation, error);
    notifyClose();
}

void ZTSessionConnectionController::webSocketServiceDidCloseWithError(ZTWebSocketService&, uint64_t connection,
                                                                      const zentari::platform::Error& error)
{
    uint64_t generation;
    const SocketEnd end = socketEnded(connection, generation);
    if (end == SocketEnd::Ignored)
        return;
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Web Socket closed: %@", error.localizedDescription());
    notifyClose();
    if (end == SocketEnd::Failure)
        attemptConnectionRetryAfterError(generation, error);
}

void ZTSessionConnectionController::webSocketServiceDidDrain(ZTWebSocketService&, uint64_t connection)
{
    {
        std::lock_guard lock(mutex_);
        if (connection == 0 || connection != connection_ || state_ != State::Open)
            return;
    }
    if (auto target = delegate())
        target->sessionControllerDidDrain(*this);
}

void ZTSessionConnectionController::webSocketServiceDidReturnUnsentFrames(ZTWebSocketService&, uint64_t,
                                                                          const std::vector<zentari::platform::Bytes>& frames)
{
    if (auto target = delegate())
        target->sessionControllerDidReturnUnsentFrames(*this, frames);
}

void ZTSessionConnectionController::attemptConnectionRetryAfterError(uint64_t generation, const std::optional<zentari::platform::Error>& error)
{
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Attempting retry cycle...");
    if (const ZTControlEvent event = eventFromError(error); event != ZTControlEventNone)
        deliverControlEvent(event);
    const bool reachable = reachability_->reachableNow();
    if (reachable && !shouldRetryAfterError(error)) {
        ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Retry cancelled");
        return;
    }
    if (!reachable) {
        waitForReachability(generation);
        return;
    }
    std::lock_guard lock(mutex_);
    if (generation != generation_ || state_ != State::Idle)
        return;
    const double delay = retryScheduler_.nextRetryInterval();
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "API reachable, retrying in %i sec...", static_cast<int64_t>(delay));
    state_ = State::WaitingForBackOff;
    std::weak_ptr<ZTSessionConnectionController> weakSelf = weak_from_this();
    pendingBackOff_ = retryQueue_->after(std::chrono::duration_cast<zentari::platform::DispatchClock::Duration>(std::chrono::duration<double>(delay)),
                                         [weakSelf, generation] {
                                             if (auto self = weakSelf.lock())
                                                 self->backOffFired(generation);
                                         });
}

void ZTSessionConnectionController::waitForReachability(uint64_t generation)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || state_ != State::Idle)
            return;
        state_ = State::WaitingForReachability;
    }
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "API not reachable, scheduling retry");
    std::weak_ptr<ZTSessionConnectionController> weakSelf = weak_from_this();
    const bool started = reachability_->start(retryQueue_, [weakSelf, generation](bool reachable) {
        if (auto self = weakSelf.lock())
            self->reachabilityChanged(generation, reachable);
    });
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "API reachability started: %@", started ? "true" : "false");
    bool abandoned;
    {
        std::lock_guard lock(mutex_);
        abandoned = state_ != State::WaitingForReachability;
    }
    // A stop that came while the wait was being set up found nothing to stop yet.
    if (abandoned)
        reachability_->stop();
}

void ZTSessionConnectionController::backOffFired(uint64_t generation)
{
    std::optional<ZTStartSessionRequest> request;
    uint64_t next;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || state_ != State::WaitingForBackOff)
            return;
        pendingBackOff_ = {};
        request = beginSessionLocked();
        next = generation_;
    }
    if (request)
        sendStartSession(std::move(*request), next);
}

void ZTSessionConnectionController::reachabilityChanged(uint64_t generation, bool reachable)
{
    // The first report after start gives the current level, which may still be "not reachable".
    if (!reachable)
        return;
    std::optional<ZTStartSessionRequest> request;
    uint64_t next;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || state_ != State::WaitingForReachability)
            return;
        request = beginSessionLocked();
        next = generation_;
    }
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "API reachable, attempting to start session");
    reachability_->stop();
    if (request)
        sendStartSession(std::move(*request), next);
}

void ZTSessionConnectionController::updateSessionMetadata(zentari::platform::Map metadata)
{
    std::optional<zentari::platform::Map> sendNow;
    std::string token;
    {
        std::lock_guard lock(mutex_);
        if (!sessionRequest_)
            return;
        sessionRequest_->updateMetadata(std::move(metadata));
        if (state_ == State::Open) {
            sendNow = sessionRequest_->metadata;
            token = sessionRequest_->presentConnectionToken.value_or("");
            needsMetadataUpdate_ = false;
        } else {
            needsMetadataUpdate_ = true;
        }
    }
    if (sendNow)
        sessionStarter_->updateMetadata(*sendNow, token);
}

void ZTSessionConnectionController::notifyClose()
{
    if (auto target = delegate())
        target->sessionControllerDidCloseConnection(*this);
}

void ZTSessionConnectionController::deliverControlEvent(ZTControlEvent event)
{
    ControlEventCallback callback;
    {
        std::lock_guard lock(mutex_);
        callback = controlEventCallback_;
    }
    if (callback)
        callback(event);
}

ZTControlEvent ZTSessionConnectionController::eventFromError(const std::optional<zentari::platform::Error>& error)
{
    return error && isConfigurationError(*error) ? ZTControlEventConfigurationRejected : ZTControlEventNone;
}

bool ZTSessionConnectionController::shouldRetryAfterError(const std::optional<zentari::platform::Error>& error)
{
    if (!error)
        return false;
    if (error->domain() == kZTAPIErrorDomain)
        return !isConfigurationError(*error);
    if (error->domain() == kZTWebSocketDomain)
        return error->code() != kNormalClosure;
    return false;
}

zentari::platform::Map ZTSessionConnectionController::sessionMetadata() const
{
    std::lock_guard lock(mutex_);
    return sessionRequest_ ? sessionRequest_->metadata : zentari::platform::Map{};
}

std::optional<zentari::platform::Url> ZTSessionConnectionController::sessionEndpoint() const
{
    return sessionSnapshot()->endpoint;
}

std::optional<std::string> ZTSessionConnectionController::token() const
{
    return sessionSnapshot()->token;
}

std::optional<std::string> ZTSessionConnectionController::apiKey() const
{
    return sessionSnapshot()->apiKey;
}

void ZTSessionConnectionController::publishSnapshotLocked()
{
    auto snapshot = std::make_shared<ZTSessionSnapshot>();
    if (sessionRequest_) {
        snapshot->apiKey = sessionRequest_->apiKey;
        snapshot->token = sessionRequest_->presentConnectionToken;
        snapshot->endpoint = sessionRequest_->endpoint;
        snapshot->endpointKind = ZTEndpointEnvironmentFromURL(sessionRequest_->endpoint);
    }
    snapshot_.store(std::move(snapshot));
}

std::optional<zentari::platform::Url> ZTSessionConnectionController::sessionPublicURL() const
{
    std::lock_guard lock(mutex_);
    return sessionPublicURL_;
}

ZTSessionConnectionController::State ZTSessionConnectionController::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

bool ZTSessionConnectionController::sessionAvailable() const
{
    return sessionStarted_.load();
}

int64_t ZTSessionConnectionController::sessionID() const
{
    std::lock_guard lock(mutex_);
    return sessionRequest_ ? sessionRequest_->lastSessionID.value_or(0) : 0;
}

bool ZTSessionConnectionController::sendData(std::shared_ptr<const zentari::platform::Bytes> data)
{
    if (!data || !sessionAvailable())
        return false;
    return webSocketService_->sendData(*data);
}

void ZTSessionConnectionController::setDelegate(std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<ZTSessionConnectionControllerDelegate> ZTSessionConnectionController::delegate() const
{
    std::lock_guard lock(mutex_);
    return delegate_;
}

size_t ZTSessionConnectionController::unsentBytes() const
{
    return webSocketService_->bufferedAmount();
}
