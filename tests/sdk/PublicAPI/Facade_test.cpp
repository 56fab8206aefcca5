#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "Core/Diagnostics/ZTExceptionHandler.h"
#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "PublicAPI/Zentari/ZTFacade.h"
#include "PublicAPI/Zentari/ZTMetadataValidator.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/text/Json.h"
#include "platform/text/SecretMask.h"
#include "tests/sdk/Monitors/Performance/PerformanceFixtures.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FakeDispatcher.h"
#include "tests/support/FakeHttpService.h"
#include "tests/support/FrameBuilder.h"
#include "tests/support/Gate.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WireFrameDecoder.h"

using zentari::platform::Value;
using zt::test::FakeDispatcher;
using zt::test::FakeHttpAnswer;
using zt::test::FakeHttpService;

namespace {

// The service: a session API whose answers name its own dispatcher, with a token per session.
struct FakeService {
    FakeService()
    {
        http.setResponder([this](const zt::test::FakeHttpRequest& request) {
            if (request.target != "/sessions/start")
                return FakeHttpAnswer::withBody("{}");
            int number = ++sessions;
            zentari::platform::Map answer{{"dispatcherAddress", dispatcher.url()},
                                 {"connectionToken", "token-" + std::to_string(number)},
                                 {"id", 77},
                                 {"sessionUrl", "http://127.0.0.1/sessions/77"}};
            FakeHttpAnswer reply = FakeHttpAnswer::withBody(*zentari::platform::Json::serialize(Value(answer)));
            reply.delay = answerDelay;
            return reply;
        });
    }

    std::vector<zt::test::WireFrameDecoder::Frame> frames() const
    {
        zt::test::WireFrameDecoder decoder(zt::test::sourcePath("sdk/Resources/2kdict.zst"));
        std::vector<zt::test::WireFrameDecoder::Frame> decoded;
        for (const auto& frame : dispatcher.frames(FakeDispatcher::Frame::Kind::Binary))
            if (auto read = decoder.decode(frame.payload))
                decoded.push_back(*read);
        return decoded;
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const auto& frame : frames())
            out.push_back(zt::test::WireFrameDecoder::describe(frame));
        return out;
    }

    size_t startCalls() const
    {
        size_t n = 0;
        for (const auto& request : http.requests())
            n += request.target == "/sessions/start";
        return n;
    }

    FakeDispatcher dispatcher;
    FakeHttpService http;
    std::atomic<int> sessions{0};
    std::chrono::milliseconds answerDelay{0};
};

struct FacadeFixture {
    explicit FacadeFixture(const std::function<void(ZTDependenciesProvider::Options&)>& adjust = {})
    {
        ZTDependenciesProvider::Options options;
        options.gateway.clock = flushClock;
        options.webSocket.clock = pingClock;
        options.controller.retryClock = retryClock;
        options.controller.randomSeed = 7;
        options.storageFolder = storage.file("store");
        if (adjust)
            adjust(options);
        facade = ZTFacade::make(options);
    }

    ~FacadeFixture() { facade->teardown(); }

    ZentariConfig config(const std::string& key = "key-0123456789")
    {
        ZentariConfig made = ZentariConfig::configWithAPIKey(key, std::set<std::string>{ZT_ENVIRONMENT_MONITOR});
        made.storedEndpoint = *zentari::platform::Url::parse(service.http.baseUrl());
        made.reportLogs = false;
        // Shared with the callback: a session that opens while the fixture goes may still call it.
        made.startCallback = [opened = sessionsOpened](const zentari::platform::Url& url) {
            std::lock_guard lock(opened->mutex);
            opened->urls.push_back(url.absoluteString());
        };
        return made;
    }

    void flush()
    {
        flushClock->advance(std::chrono::seconds(1));
    }

    bool waitForLine(const std::string& fragment, size_t count = 1)
    {
        return zt::test::waitUntil([&] {
            size_t n = 0;
            for (const auto& line : service.lines())
                n += line.find(fragment) != std::string::npos;
            return n >= count;
        });
    }

    std::vector<std::string> urls()
    {
        std::lock_guard lock(sessionsOpened->mutex);
        return sessionsOpened->urls;
    }

    zt::test::TempDir storage;
    FakeService service;
    std::shared_ptr<zentari::platform::ManualDispatchClock> flushClock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<zentari::platform::ManualDispatchClock> pingClock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<zentari::platform::ManualDispatchClock> retryClock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<ZTFacade> facade;
    struct OpenedSessions {
        std::mutex mutex;
        std::vector<std::string> urls;
    };
    std::shared_ptr<OpenedSessions> sessionsOpened = std::make_shared<OpenedSessions>();
};

// Error reports of every endpoint kind go to a collection service of the test, to the project the
// kind has in the settings (6, 7 or 2).
struct ReportCollector {
    ReportCollector()
    {
        ZTSentryCredentials::setFactory([url = service.baseUrl()](ZTEndpointEnvironment kind) {
            return ZTSentryCredentials(url, "0123456789abcdef0123456789abcdef", std::nullopt, ZTSentryCredentials(kind).appID());
        });
    }
    ~ReportCollector()
    {
        ZTSentryCredentials::setFactory(nullptr);
        ZTLogger::defaultLogger().setShouldReportLogs(false);
    }

    // The first report whose body holds the text.
    std::optional<zt::test::FakeHttpRequest> waitForReport(const std::string& text)
    {
        std::optional<zt::test::FakeHttpRequest> found;
        zt::test::waitUntil([&] {
            for (const auto& request : service.requests())
                if (request.body.find(text) != std::string::npos)
                    found = request;
            return found.has_value();
        });
        return found;
    }

    FakeHttpService service;
};

// Logs an error while the connection controller holds its lock (it makes the socket under it).
class ErrorLoggingSocketBuilder : public ZTWebSocketBuilder {
public:
    ErrorLoggingSocketBuilder() : ZTWebSocketBuilder(std::make_shared<ZTSessionHeaderBuilder>()) {}

    std::shared_ptr<zentari::platform::WebSocketClient> socketFromResponse(const ZTStartSessionResponse& response,
                                                                  const ZTInstallationInfo& installationInfo,
                                                                  zentari::platform::Error* error) const override
    {
        ZT_LOG(ZTLogLevel::Error, "WEBSOCKET", "Error inside the controller's lock");
        return ZTWebSocketBuilder::socketFromResponse(response, installationInfo, error);
    }
};

Value reportBody(const zt::test::FakeHttpRequest& report)
{
    return zentari::platform::Json::parse(report.body).value_or(Value());
}

std::optional<std::string> apiKeyFromAnotherThread(const std::shared_ptr<ZTFacade>& facade)
{
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    auto future = answer->get_future();
    std::thread([answer, facade] { answer->set_value(facade->apiKey()); }).detach();
    // A controller locked by its own reporter would never let the question through.
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        return "no answer";
    return future.get();
}

}  // namespace

TEST(ZTFacade, AnErrorLoggedUnderTheControllersLockIsReportedWithTheSessionsKey)
{
    ReportCollector reports;
    FacadeFixture f([](ZTDependenciesProvider::Options& options) { options.controller.socketBuilder = std::make_shared<ErrorLoggingSocketBuilder>(); });
    ZentariConfig config = f.config("locked-key-0123");
    config.reportLogs = true;
    f.facade->runWithConfig(config);

    auto report = reports.waitForReport("Error inside the controller's lock");
    ASSERT_TRUE(report);
    EXPECT_EQ(reportBody(*report)["contexts"]["app"]["API Key"], Value(zentari::platform::SecretMask::mask("locked-key-0123")));
    EXPECT_EQ(apiKeyFromAnotherThread(f.facade), "locked-key-0123");
    EXPECT_TRUE(zt::test::waitUntil([&] { return !f.urls().empty(); }));
}

TEST(ZTFacade, AnUncaughtExceptionAfterARunIsReportedForTheRunsEndpoint)
{
    ReportCollector reports;
    FacadeFixture f;
    // Made before the run names the endpoint, as the console source makes it.
    ZTExceptionHandler handler;
    ZentariConfig config = f.config("production-key-0123");
    config.storedEndpoint = *zentari::platform::Url::parse(*ZTEndpointEnvironmentBaseURL(ZTEndpointEnvironmentProduction));
    f.facade->runWithConfig(config);
    f.facade->waitForPendingWork();

    handler.handleException({"std::logic_error", "broken", std::vector<std::string>{"0   libzentari.so   0x00007f0000001000 f + 16"},
                             std::vector<uintptr_t>{0x7f0000001010}});
    auto report = reports.waitForReport("broken");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->target, "/2/store/");
    Value app = reportBody(*report)["contexts"]["app"];
    EXPECT_EQ(app["Endpoint"], Value(*ZTEndpointEnvironmentBaseURL(ZTEndpointEnvironmentProduction)));
    EXPECT_EQ(app["API Key"], Value(zentari::platform::SecretMask::mask("production-key-0123")));
}

namespace {

constexpr const char* kChildSessionURL = "ZT_CHILD_SESSION_URL";
constexpr int kHandedOnExitCode = 42;
constexpr int kNeverOpenedExitCode = 43;

// Whether a map anywhere in the value fits.
bool holdsMap(const Value& value, const std::function<bool(const Value&)>& fits)
{
    if (const zentari::platform::Map* map = value.map()) {
        if (fits(value))
            return true;
        for (const auto& [key, element] : *map)
            if (holdsMap(element, fits))
                return true;
    }
    if (const zentari::platform::Array* array = value.array())
        for (const auto& element : *array)
            if (holdsMap(element, fits))
                return true;
    return false;
}

// A log event of that level whose message begins with the text.
bool holdsLogEvent(const Value& value, const std::string& level, const std::string& message)
{
    return holdsMap(value, [&](const Value& map) {
        const std::string* text = map["message"].string();
        return map["level"] == Value(level) && text && text->starts_with(message);
    });
}

}  // namespace

// A host process whose thread lets an exception escape while the log monitor runs and a session is
// open; the flush timer never fires on its own, so only the terminate path can send the event.
TEST(ZTFacadeUncaughtException, Child)
{
    if (!zt::test::isChildTest())
        GTEST_SKIP() << "runs only as the child of the uncaught-exception test";
    std::set_terminate([] { _exit(kHandedOnExitCode); });
    zt::test::TempDir storage;
    ZTDependenciesProvider::Options options;
    options.gateway.clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    options.webSocket.clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    options.controller.retryClock = std::make_shared<zentari::platform::ManualDispatchClock>();
    options.storageFolder = storage.file("store");
    auto facade = ZTFacade::make(options);
    ZentariConfig config = ZentariConfig::configWithAPIKey("child-key-0123", std::set<std::string>{ZT_LOG_MONITOR});
    config.storedEndpoint = *zentari::platform::Url::parse(std::getenv(kChildSessionURL));
    config.reportLogs = false;
    auto opened = std::make_shared<std::atomic<bool>>(false);
    config.startCallback = [opened](const zentari::platform::Url&) { opened->store(true); };
    facade->runWithConfig(config);
    if (!zt::test::waitUntil([&] { return opened->load(); }))
        _exit(kNeverOpenedExitCode);
    facade->waitForPendingWork();

    std::thread([] { throw std::runtime_error("escaped from a host thread"); }).join();
    _exit(1);
}

TEST(ZTFacade, AnUncaughtExceptionsLogEventLeavesBeforeTheProcessIsHandedOn)
{
    FakeService service;
    auto outcome = zt::test::runChildTest("ZTFacadeUncaughtException.Child", {{kChildSessionURL, service.http.baseUrl()}});

    ASSERT_EQ(outcome.exitCode, kHandedOnExitCode) << "43: the child's session never opened";
    // The frame may still be on its way through the dispatcher's reader when the child has gone.
    EXPECT_TRUE(zt::test::waitUntil([&] {
        for (const auto& frame : service.frames())
            if (holdsLogEvent(frame.body, "assert", "[Uncaught NSException]\nname: std::runtime_error\nreason: escaped from a host thread"))
                return true;
        return false;
    })) << ::testing::PrintToString(service.lines());
}

TEST(ZTFacade, ThePerformanceMonitorSamplesOnTheComposedClockAndFacts)
{
    zt::test::FixtureProcess process;
    process.setResidentKilobytes(40000);
    auto sampling = std::make_shared<zentari::platform::ManualDispatchClock>();
    FacadeFixture f([&](ZTDependenciesProvider::Options& options) {
        options.performance.clock = sampling;
        options.performance.interval = std::chrono::hours(1);
        options.performance.facts = process.facts();
    });
    ZentariConfig config = f.config();
    config.monitorIDs = {ZT_PERFORMANCE_MONITOR};
    f.facade->runWithConfig(config);
    ASSERT_TRUE(zt::test::waitUntil([&] { return !f.urls().empty(); }));
    f.facade->waitForPendingWork();

    sampling->advance(std::chrono::hours(1));
    EXPECT_TRUE(zt::test::waitUntil([&] {
        f.flush();
        for (const auto& frame : f.service.frames())
            if (holdsMap(frame.body, [](const Value& map) { return map["memoryInfo"]["used"] == Value(uint64_t(40000) * 1024); }))
                return true;
        return false;
    })) << ::testing::PrintToString(f.service.lines());
}

// Made, not started: a started SQLite monitor walks the home folder for databases.
TEST(ZTDependenciesProvider, TheRegistryMakesEverySQLiteMonitorOnTheComposedClock)
{
    ZTDependenciesProvider::Options options;
    options.sqliteClock = std::make_shared<zentari::platform::ManualDispatchClock>();
    auto registry = ZTDependenciesProvider::monitorsRegistry(options);
    auto monitorClass = registry->classForMonitorID(ZT_SQLITE_MONITOR);
    ASSERT_TRUE(monitorClass);
    auto first = std::dynamic_pointer_cast<ZTSQLiteMonitor>(registry->loadMonitor(*monitorClass));
    auto second = std::dynamic_pointer_cast<ZTSQLiteMonitor>(registry->loadMonitor(*monitorClass));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->clock(), options.sqliteClock);
    EXPECT_EQ(second->clock(), options.sqliteClock);
}

TEST(ZTFacade, RunOpensTheSessionAndDeliversEventsMadeWhileOffline)
{
    FacadeFixture f;
    f.service.answerDelay = std::chrono::milliseconds(300);
    f.facade->runWithConfig(f.config());
    EXPECT_TRUE(f.facade->isRunning());
    f.facade->waitForPendingWork();
    f.flush();  // the environment event of the monitor's start, queued before the session answered

    ASSERT_TRUE(zt::test::waitUntil([&] { return !f.urls().empty(); }));
    EXPECT_EQ(f.urls()[0], "http://127.0.0.1/sessions/77");
    ASSERT_TRUE(f.waitForLine("environment.env-info-updated"));
    auto lines = f.service.lines();
    EXPECT_EQ(lines[0], "type 50 sequence 1: environment.env-info-updated");
    EXPECT_EQ(f.service.dispatcher.upgradeRequests().at(0).target, "/create?connectionToken=token-1");
    EXPECT_EQ(f.facade->runState(), ZTFacade::RunState::Running);
    EXPECT_EQ(f.facade->token(), "token-1");
    EXPECT_EQ(f.facade->endpoint(), ZTEndpointEnvironmentOther);

    f.service.dispatcher.sendBinary(zt::test::requestFrame(zt::test::requestBody("environment.get-env-info", 1, {})));
    ASSERT_TRUE(f.waitForLine("type 30 response to request 1, success 1")) << ::testing::PrintToString(f.service.lines());
    for (const auto& frame : f.service.frames()) {
        if (frame.type != 30)
            continue;
        EXPECT_TRUE(frame.body["data"]["env_variables"].isMap());
        EXPECT_TRUE(frame.body["data"]["cli_arguments"].isArray());
        EXPECT_EQ(frame.body["data"]["device_info"].count(), 4u);
    }
}

TEST(ZTFacade, StopThenStartDiscardsWhatWasStoredAndRestartsSequences)
{
    FacadeFixture f;
    f.facade->runWithConfig(f.config());
    ASSERT_TRUE(zt::test::waitUntil([&] { return !f.urls().empty(); }));
    f.flush();
    ASSERT_TRUE(f.waitForLine("sequence 1:"));

    f.facade->stop();
    f.facade->waitForPendingWork();
    EXPECT_FALSE(f.facade->isRunning());
    ASSERT_TRUE(f.service.dispatcher.waitUntil([&] { return f.service.dispatcher.endedConnections() == 1; }));

    f.facade->start();
    ASSERT_TRUE(zt::test::waitUntil([&] { return f.service.dispatcher.acceptedConnections() == 2; }));
    EXPECT_EQ(f.service.startCalls(), 2u);
    f.facade->waitForPendingWork();
    ASSERT_TRUE(zt::test::waitUntil([&] { return f.facade->token() == "token-2"; }));
    f.flush();
    ASSERT_TRUE(f.waitForLine("sequence 1:", 2));
    EXPECT_TRUE(f.facade->isRunning());
}

TEST(ZTFacade, ARejectedConfigurationStopsTheSdkWithoutRetrying)
{
    FacadeFixture f;
    f.service.http.setResponder([](const zt::test::FakeHttpRequest&) { return FakeHttpAnswer::withBody(R"({"code":"app-not-found"})", 404); });
    f.facade->runWithConfig(f.config());
    ASSERT_TRUE(zt::test::waitUntil([&] { return !f.facade->isRunning(); }));
    f.retryClock->advance(std::chrono::seconds(600));
    f.facade->waitForPendingWork();
    EXPECT_EQ(f.service.http.requests().size(), 1u);
    EXPECT_TRUE(f.urls().empty());
    EXPECT_EQ(f.service.dispatcher.acceptedConnections(), 0u);
}

TEST(ZTFacade, AStopRightAfterARunLeavesTheSessionUnstartedUntilStart)
{
    FacadeFixture f;
    // Held, so the stop comes before the run has begun: a fast work queue would otherwise run it,
    // and send its start call, before the test's next line.
    zt::test::Gate held;
    f.facade->workQueue()->async([&] { held.wait(); });
    f.facade->runWithConfig(f.config());
    f.facade->stop();
    held.open();
    f.facade->waitForPendingWork();
    EXPECT_FALSE(f.facade->isRunning());
    EXPECT_EQ(f.service.startCalls(), 0u);
    EXPECT_FALSE(f.facade->monitorWithID(ZT_ENVIRONMENT_MONITOR)->isRunning());

    f.facade->start();
    ASSERT_TRUE(zt::test::waitUntil([&] { return f.service.dispatcher.acceptedConnections() == 1; }));
    // The session can open before the same start has started the monitors.
    f.facade->waitForPendingWork();
    EXPECT_TRUE(f.facade->isRunning());
    EXPECT_TRUE(f.facade->monitorWithID(ZT_ENVIRONMENT_MONITOR)->isRunning());
}

TEST(ZTFacade, ASecondRunWhileConnectedReconnectsWithTheNewKey)
{
    FacadeFixture f;
    f.facade->runWithConfig(f.config("first-key-0000"));
    ASSERT_TRUE(zt::test::waitUntil([&] { return f.service.dispatcher.acceptedConnections() == 1; }));
    ASSERT_TRUE(zt::test::waitUntil([&] { return !f.urls().empty(); }));
    auto firstMonitor = f.facade->monitorWithID(ZT_ENVIRONMENT_MONITOR);

    f.facade->runWithConfig(f.config("second-key-0000"));
    ASSERT_TRUE(zt::test::waitUntil([&] { return f.service.dispatcher.acceptedConnections() == 2; }));
    auto calls = f.service.http.requests();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ((*zentari::platform::Json::parse(calls.back().body))["apiKey"], Value("second-key-0000"));
    EXPECT_EQ(f.facade->apiKey(), "second-key-0000");
    EXPECT_NE(f.facade->monitorWithID(ZT_ENVIRONMENT_MONITOR), firstMonitor);
}

TEST(ZentariConfig, ValidatingFactoriesRejectUnknownMonitorIds)
{
    try {
        ZentariConfig::configWithAPIKey("key", std::set<std::string>{"environment", "telepathy"});
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unknown monitor id: telepathy");
    }
    EXPECT_EQ(ZentariConfig::configWithAPIKey("key").monitorIDs.size(), 14u);
}

TEST(ZTMetadataValidator, KeepsOnlyTheDeviceNameCutWithoutSplittingACharacter)
{
    std::string longName(2000, 'a');
    auto validated = ZTMetadataValidator::validatedMetadata(zentari::platform::Map{{"userSpecifiedDeviceName", longName}, {"other", "x"}});
    EXPECT_EQ(validated.size(), 1u);
    EXPECT_EQ(validated["userSpecifiedDeviceName"].string()->size(), 1024u);
    std::string emoji = std::string(1023, 'a') + "\xF0\x9F\x98\x80";
    EXPECT_EQ(ZTMetadataValidator::truncatedToUTF16Units(emoji, 1024), std::string(1023, 'a'));
    EXPECT_EQ(ZTMetadataValidator::truncatedToUTF16Units("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
}

TEST(ZentariConfig, DebugOverridesCountOnlyWithExtendedDebugAndOtherwiseAreRemoved)
{
    zt::test::TempDir dir;
    auto defaults = std::make_shared<zentari::platform::UserDefaults>("Zentari", dir.file("Zentari.plist"));
    defaults->setObject("ZentariKey", "debug-key");
    defaults->setObject("ZentariEndpoint", "https://debug.example.invalid");
    ZentariConfig config("host-key", std::nullopt, {"environment"}, defaults);
    EXPECT_EQ(config.apiKey(), "host-key");
    EXPECT_EQ(config.endpoint().absoluteString(), "https://api.zentari.invalid");
    EXPECT_EQ(ZTEndpointEnvironmentFromURL(config.endpoint()), ZTEndpointEnvironmentProduction);
    config.extendedDebug = true;
    EXPECT_EQ(config.apiKey(), "debug-key");
    EXPECT_EQ(config.endpoint().absoluteString(), "https://debug.example.invalid");
    config.cleanDebugCredentials();
    EXPECT_TRUE(defaults->stringForKey("ZentariKey"));
    config.extendedDebug = false;
    config.cleanDebugCredentials();
    EXPECT_FALSE(defaults->stringForKey("ZentariKey"));
    EXPECT_FALSE(defaults->stringForKey("ZentariEndpoint"));
    EXPECT_EQ(ZentariConfig::decodeBase64("aGVsbG8="), (zentari::platform::Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(ZentariConfig::decodeBase64("aGVs\r\nbG8="), (zentari::platform::Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_FALSE(ZentariConfig::decodeBase64("aGVs*G8="));
    EXPECT_FALSE(ZentariConfig::decodeBase64("aGVsb=8="));
}
