#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/Networking/Session/SessionController/ZTSessionConnectionController.h"
#include "Core/Networking/Session/SessionStarter/ZTSessionAPIConstants.h"
#include "Core/Networking/WebSocket/ZTWebSocketErrorMapping.h"
#include "SessionControllerFakes.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/text/Format.h"
#include "platform/text/SecretMask.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

using namespace std::chrono_literals;
using zentari::platform::Error;
using zentari::platform::Map;
using State = ZTSessionConnectionController::State;

namespace zt::test {
namespace {

std::shared_ptr<ZTStartSessionResponse> answerWithId(int64_t id)
{
    auto response = std::make_shared<ZTStartSessionResponse>();
    response->dispatcherAddress = "ws://dispatcher.test";
    response->connectionToken = "token-" + std::to_string(id) + "-abcdefgh";
    response->sessionId = id;
    response->sessionURL = *zentari::platform::Url::parse("https://app.test/sessions/" + std::to_string(id));
    return response;
}

Error apiError(int64_t code)
{
    return Error(kZTAPIErrorDomain, code, "api");
}

class SessionControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZTSessionConnectionController::Options options;
        options.retryClock = clock;
        options.randomSeed = 42;
        options.socketBuilder = builder;
        controller = ZTSessionConnectionController::make(starter, service, reachability, options);
        controller->assignRequest(ZTStartSessionRequest("api-key-0123456789", "public", *zentari::platform::Url::parse("https://api.test"),
                                                        nullptr, {}, Map{{"team", "blue"}}, ZTEnvironment::current()));
        controller->setDelegate(gateway);
        controller->setControlEventCallback([this](ZTControlEvent event) {
            std::lock_guard lock(mutex);
            controlEvents.push_back(event);
            cancelledLogsAtEvent.push_back(logs.entriesWithMessage("Retry cancelled").size());
            metadataUpdatesAtEvent.push_back(starter->metadataUpdates().size());
        });
    }

    void TearDown() override
    {
        controller->setDelegate(nullptr);
        controller->setControlEventCallback(nullptr);
        controller->stop();
    }

    uint64_t currentConnection() const { return builder->built.load(); }
    void openSocket() { controller->webSocketServiceDidOpenConnection(*service, currentConnection()); }
    void closeSocket(int64_t code)
    {
        controller->webSocketServiceDidCloseWithError(*service, currentConnection(), Error(kZTWebSocketDomain, code, "closed"));
    }
    void startAndOpen(int64_t id)
    {
        controller->start();
        starter->answerLast(answerWithId(id));
        openSocket();
    }
    std::vector<ZTControlEvent> events()
    {
        std::lock_guard lock(mutex);
        return controlEvents;
    }
    // Advances the retry clock a second at a time until a new start-session call goes out.
    int secondsUntilNextStart(int limit = 600)
    {
        const size_t before = starter->startCount();
        for (int seconds = 1; seconds <= limit; ++seconds) {
            clock->advance(1s);
            if (starter->startCount() > before)
                return seconds;
        }
        return -1;
    }

    LogCapture logs;
    std::shared_ptr<zentari::platform::ManualDispatchClock> clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<FakeSessionStarter> starter = std::make_shared<FakeSessionStarter>();
    std::shared_ptr<FakeReachability> reachability = std::make_shared<FakeReachability>();
    SilentListener listener;
    std::shared_ptr<CountingSocketBuilder> builder = std::make_shared<CountingSocketBuilder>(listener.port());
    std::shared_ptr<ZTWebSocketService> service = ZTWebSocketService::make();
    std::shared_ptr<RecordingGateway> gateway = std::make_shared<RecordingGateway>();
    std::shared_ptr<ZTSessionConnectionController> controller;
    std::mutex mutex;
    std::vector<ZTControlEvent> controlEvents;
    std::vector<size_t> cancelledLogsAtEvent;
    std::vector<size_t> metadataUpdatesAtEvent;
};

enum class Outcome { Cancelled, BackOff, ReachabilityWait };

struct FailureCase {
    const char* name;
    bool fromSocket;  // a close of an open WebSocket, else an answer of the session API
    std::optional<Error> error;
    bool reachable;
    bool configurationRejected;
    Outcome outcome;
};

TEST_F(SessionControllerTest, EachFailureLeadsToItsControlEventAndRetryDecision)
{
    const std::vector<FailureCase> cases = {
        {"app not found", false, apiError(102), true, true, Outcome::Cancelled},
        {"invalid params", false, apiError(103), true, true, Outcome::Cancelled},
        {"platform mismatch", false, apiError(104), true, true, Outcome::Cancelled},
        {"rejected, host unreachable", false, apiError(102), false, true, Outcome::ReachabilityWait},
        {"no dispatchers", false, apiError(106), true, false, Outcome::BackOff},
        {"internal error", false, apiError(107), true, false, Outcome::BackOff},
        {"unknown API error", false, apiError(110), true, false, Outcome::BackOff},
        {"transport failure", false, apiError(-1004), true, false, Outcome::BackOff},
        {"empty body", false, Error("", 0, ""), true, false, Outcome::Cancelled},
        {"body not JSON", false, Error("kZTJSONErrorDomain", 3840, "bad"), true, false, Outcome::Cancelled},
        {"JSON not an object", false, std::nullopt, true, false, Outcome::Cancelled},
        {"JSON not an object, host unreachable", false, std::nullopt, false, false, Outcome::ReachabilityWait},
        {"transport failure, host unreachable", false, apiError(-1009), false, false, Outcome::ReachabilityWait},
        {"normal close", true, Error(kZTWebSocketDomain, 1000, ""), true, false, Outcome::Cancelled},
        {"server error close", true, Error(kZTWebSocketDomain, 1011, ""), true, false, Outcome::BackOff},
        {"pong timeout", true, Error(kZTWebSocketDomain, 101, ""), true, false, Outcome::BackOff},
        {"client failure", true, Error(kZTWebSocketDomain, -1, ""), true, false, Outcome::BackOff},
        {"normal close, host unreachable", true, Error(kZTWebSocketDomain, 1000, ""), false, false, Outcome::ReachabilityWait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        controlEvents.clear();
        cancelledLogsAtEvent.clear();
        reachability = std::make_shared<FakeReachability>();
        starter = std::make_shared<FakeSessionStarter>();
        clock = std::make_shared<zentari::platform::ManualDispatchClock>();
        SetUp();
        const size_t cancelledBefore = logs.entriesWithMessage("Retry cancelled").size();

        reachability->reachable = c.reachable;
        controller->start();
        if (c.fromSocket) {
            starter->answerLast(answerWithId(7));
            openSocket();
            closeSocket(c.error->code());
        } else {
            starter->answerLast(nullptr, c.error);
        }

        const auto delivered = events();
        const auto rejected = std::count(delivered.begin(), delivered.end(), ZTControlEventConfigurationRejected);
        EXPECT_EQ(rejected, c.configurationRejected ? 1 : 0);
        const size_t cancelled = logs.entriesWithMessage("Retry cancelled").size() - cancelledBefore;
        switch (c.outcome) {
        case Outcome::Cancelled:
            EXPECT_EQ(cancelled, 1u);
            EXPECT_EQ(controller->state(), State::Idle);
            EXPECT_EQ(secondsUntilNextStart(600), -1);
            EXPECT_EQ(reachability->starts, 0);
            break;
        case Outcome::BackOff:
            EXPECT_EQ(cancelled, 0u);
            EXPECT_EQ(controller->state(), State::WaitingForBackOff);
            EXPECT_EQ(reachability->starts, 0);
            EXPECT_GT(secondsUntilNextStart(), 0);
            break;
        case Outcome::ReachabilityWait:
            EXPECT_EQ(cancelled, 0u);
            EXPECT_EQ(controller->state(), State::WaitingForReachability);
            EXPECT_EQ(reachability->starts, 1);
            reachability->report(false);
            EXPECT_EQ(starter->startCount(), 1u) << "the first report gives the level, not a change";
            reachability->report(true);
            EXPECT_EQ(starter->startCount(), 2u);
            EXPECT_FALSE(reachability->isWatching());
            EXPECT_EQ(clock->pendingAlarms(), 0u) << "no back-off on this path";
            break;
        }
    }
}

TEST_F(SessionControllerTest, RejectedConfigurationReachesTheFacadeBeforeRetryIsCancelled)
{
    controller->start();
    starter->answerLast(nullptr, apiError(ZTAPIErrorAppNotFound));
    ASSERT_EQ(events(), std::vector<ZTControlEvent>{ZTControlEventConfigurationRejected});
    EXPECT_EQ(cancelledLogsAtEvent.at(0), 0u);
    EXPECT_EQ(logs.entriesWithMessage("Retry cancelled").size(), 1u);
}

TEST_F(SessionControllerTest, BackOffDoublesUpToItsCapAndStartsAgainAfterAnOpen)
{
    controller->start();
    const std::vector<std::pair<int, int>> ranges = {{2, 3},     {4, 7},     {8, 15},    {16, 31},  {32, 63},
                                                     {64, 127}, {128, 255}, {256, 511}, {256, 511}};
    for (const auto& [low, high] : ranges) {
        starter->answerLast(nullptr, apiError(ZTAPIErrorInternal));
        const auto logged = logs.entries().back().message;
        const int waited = secondsUntilNextStart();
        EXPECT_GE(waited, low);
        EXPECT_LE(waited, high);
        EXPECT_EQ(logged, zentari::platform::format("API reachable, retrying in %i sec...", waited));
    }
    starter->answerLast(answerWithId(3));
    openSocket();
    closeSocket(1011);
    const int waited = secondsUntilNextStart();
    EXPECT_GE(waited, 2);
    EXPECT_LE(waited, 3);
}

TEST_F(SessionControllerTest, RepeatedSessionIdRestoresAndStopKeepsTheIdButNotTheToken)
{
    EXPECT_EQ(controller->sessionID(), 0);
    startAndOpen(7);
    EXPECT_TRUE(controller->sessionAvailable());
    EXPECT_EQ(controller->sessionID(), 7);
    EXPECT_FALSE(starter->request(0).presentConnectionToken.has_value());
    EXPECT_FALSE(starter->request(0).publicKey.has_value()) << "no key pair: the public key is cleared";
    EXPECT_EQ(controller->sessionPublicURL()->absoluteString(), "https://app.test/sessions/7");

    closeSocket(1006);
    EXPECT_FALSE(controller->sessionAvailable());
    ASSERT_GT(secondsUntilNextStart(), 0);
    EXPECT_EQ(starter->request(1).presentConnectionToken, "token-7-abcdefgh");
    starter->answerLast(answerWithId(7));
    openSocket();
    EXPECT_EQ(gateway->events(), (std::vector<std::string>{"open", "close", "restore"}));
    EXPECT_EQ(events(), (std::vector<ZTControlEvent>{ZTControlEventConnectionOpened, ZTControlEventConnectionOpened}));

    controller->stop();
    EXPECT_FALSE(controller->sessionAvailable()) << "unavailable at once, before the close arrives";
    EXPECT_FALSE(controller->token().has_value());
    EXPECT_EQ(controller->sessionID(), 7);
    controller->start();
    EXPECT_EQ(starter->startCount(), 3u) << "a start right after a stop opens a new session";
    EXPECT_FALSE(starter->request(2).presentConnectionToken.has_value());
}

TEST_F(SessionControllerTest, FirstSessionWithIdZeroCountsAsRestored)
{
    startAndOpen(0);
    EXPECT_EQ(gateway->events(), std::vector<std::string>{"restore"});
}

TEST_F(SessionControllerTest, MetadataChangedOfflineGoesOutAfterTheOpenAndLaterOnesAtOnce)
{
    controller->start();
    controller->updateSessionMetadata(Map{{"team", "red"}});
    EXPECT_TRUE(starter->metadataUpdates().empty());
    starter->answerLast(answerWithId(5));
    openSocket();
    ASSERT_EQ(starter->metadataUpdates().size(), 1u);
    EXPECT_EQ(starter->metadataUpdates()[0].first, (Map{{"team", "red"}}));
    EXPECT_EQ(starter->metadataUpdates()[0].second, "token-5-abcdefgh");
    EXPECT_EQ(metadataUpdatesAtEvent.at(0), 0u) << "sent after control event 2";

    controller->updateSessionMetadata(Map{{"team", "green"}});
    ASSERT_EQ(starter->metadataUpdates().size(), 2u);
    EXPECT_EQ(starter->metadataUpdates()[1].first, (Map{{"team", "green"}}));

    closeSocket(1011);
    ASSERT_GT(secondsUntilNextStart(), 0);
    EXPECT_EQ(starter->request(1).metadata, (Map{{"team", "green"}}));
    starter->answerLast(answerWithId(5));
    openSocket();
    EXPECT_EQ(starter->metadataUpdates().size(), 2u) << "nothing waited for this open";
}

TEST_F(SessionControllerTest, MetadataChangedWhileTheSocketOpensIsSentExactlyOnce)
{
    for (int round = 0; round < 200; ++round) {
        controller->start();
        starter->answerLast(answerWithId(5));
        const Map metadata{{"round", round}};
        std::thread opener([&] { openSocket(); });
        controller->updateSessionMetadata(metadata);
        opener.join();
        const auto updates = starter->metadataUpdates();
        EXPECT_EQ(std::count_if(updates.begin(), updates.end(), [&](const auto& update) { return update.first == metadata; }), 1)
            << "round " << round;
        closeSocket(1000);
        ASSERT_EQ(controller->state(), State::Idle);
    }
}

TEST_F(SessionControllerTest, StopDuringTheStartSessionCallNeverOpensASocket)
{
    controller->start();
    controller->stop();
    starter->answerLast(answerWithId(1));
    EXPECT_EQ(builder->built, 0u);
    EXPECT_EQ(controller->state(), State::Idle);
    EXPECT_TRUE(gateway->events().empty());
}

TEST_F(SessionControllerTest, StopCancelsAPendingBackOffOrReachabilityWait)
{
    controller->start();
    starter->answerLast(nullptr, apiError(ZTAPIErrorInternal));
    ASSERT_EQ(controller->state(), State::WaitingForBackOff);
    controller->stop();
    EXPECT_EQ(secondsUntilNextStart(600), -1);

    reachability->reachable = false;
    controller->start();
    starter->answerLast(nullptr, apiError(ZTAPIErrorInternal));
    ASSERT_EQ(controller->state(), State::WaitingForReachability);
    controller->stop();
    EXPECT_FALSE(reachability->isWatching());
    EXPECT_EQ(starter->startCount(), 2u);
}

TEST_F(SessionControllerTest, StartWhileASessionIsUnderWayDoesNothing)
{
    controller->start();
    controller->start();
    EXPECT_EQ(starter->startCount(), 1u) << "while requesting";
    starter->answerLast(answerWithId(1));
    controller->start();
    EXPECT_EQ(builder->built, 1u) << "while connecting";
    openSocket();
    controller->start();
    EXPECT_EQ(starter->startCount(), 1u) << "while open";
    closeSocket(1011);
    controller->start();
    EXPECT_EQ(starter->startCount(), 1u) << "while a back-off is pending";
    EXPECT_GT(secondsUntilNextStart(), 0);
    EXPECT_EQ(starter->startCount(), 2u);
}

TEST_F(SessionControllerTest, StoppedSocketClosesTowardsTheGatewayOnceWithoutARetry)
{
    startAndOpen(1);
    const uint64_t stopped = currentConnection();
    const size_t cyclesBefore = logs.entriesWithMessage("Attempting retry cycle...").size();
    controller->stop();
    // The real service reports the close of the socket stop closed, on its own queue.
    ASSERT_TRUE(waitUntil([&] { return gateway->events().size() == 2; }));
    EXPECT_EQ(gateway->events(), (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(logs.entriesWithMessage("Attempting retry cycle...").size(), cyclesBefore);

    controller->start();
    starter->answerLast(answerWithId(1));
    openSocket();
    controller->webSocketServiceDidCloseWithError(*service, stopped, Error(kZTWebSocketDomain, 1000, ""));
    controller->webSocketServiceDidReceiveMessage(*service, stopped, zentari::platform::Value(zentari::platform::Bytes{1}));
    controller->webSocketServiceDidReceiveMessage(*service, currentConnection(), zentari::platform::Value(zentari::platform::Bytes{2}));
    EXPECT_EQ(gateway->events(), (std::vector<std::string>{"open", "close", "restore", "message"}));
    EXPECT_TRUE(controller->sessionAvailable());
}

TEST_F(SessionControllerTest, CallbacksOfAnEarlierGenerationAreIgnored)
{
    controller->start();
    controller->restartSession();
    ASSERT_EQ(starter->startCount(), 2u);
    starter->answer(0, answerWithId(1));
    EXPECT_EQ(builder->built, 0u) << "the answer of the first call came too late";
    starter->answer(1, answerWithId(2));
    EXPECT_EQ(builder->built, 1u);

    controller->webSocketServiceDidOpenConnection(*service, currentConnection() + 5);
    EXPECT_FALSE(controller->sessionAvailable());
    openSocket();
    openSocket();
    EXPECT_EQ(gateway->events(), std::vector<std::string>{"open"});

    controller->webSocketServiceDidFailWithError(*service, currentConnection() + 5, Error(kZTWebSocketDomain, -1, ""));
    EXPECT_TRUE(controller->sessionAvailable());
    controller->webSocketServiceDidFailWithError(*service, currentConnection(), Error(kZTWebSocketDomain, -1, ""));
    controller->webSocketServiceDidCloseWithError(*service, currentConnection(), Error(kZTWebSocketDomain, 1006, ""));
    EXPECT_EQ(gateway->events(), (std::vector<std::string>{"open", "close"})) << "one end per socket";
    EXPECT_EQ(clock->pendingAlarms(), 1u) << "one retry pending";
}

TEST_F(SessionControllerTest, AnswerWithoutAUsableDispatcherIsRetriedAsASocketFailure)
{
    controller->start();
    auto answer = answerWithId(4);
    answer->dispatcherAddress.reset();
    starter->answerLast(answer);
    EXPECT_EQ(controller->state(), State::WaitingForBackOff);
}

TEST_F(SessionControllerTest, SecretsAreLoggedMasked)
{
    startAndOpen(9);
    for (const auto& entry : logs.entries()) {
        EXPECT_EQ(entry.message.find("api-key-0123456789"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("token-9-abcdefgh"), std::string::npos) << entry.message;
    }
    EXPECT_EQ(logs.entriesWithMessage(zentari::platform::format("Requesting session, key: %@, endpoint: %@",
                                                       zentari::platform::SecretMask::mask("api-key-0123456789"), "https://api.test"))
                  .size(),
              1u);
}

}  // namespace
}  // namespace zt::test
