#include <gtest/gtest.h>

#include <future>

#include "Core/Networking/Session/SessionStarter/ZTSessionAPIConstants.h"
#include "Core/Networking/Session/SessionController/ZTSessionConnectionController.h"
#include "Core/Networking/Session/SessionStarter/ZTSessionStarter.h"
#include "platform/http/HttpClientOptions.h"
#include "platform/text/Json.h"
#include "tests/support/FakeHttpService.h"
#include "tests/support/HostLocale.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::FakeHttpAnswer;
using zt::test::FakeHttpService;

namespace {

struct Outcome {
    std::shared_ptr<ZTStartSessionResponse> response;
    std::optional<zentari::platform::Error> error;
};

std::shared_ptr<ZTStartSessionRequest> sampleRequest()
{
    auto info = std::make_shared<ZTInstallationInfo>();
    info->deviceName = "host";
    info->realDevice = true;
    zentari::platform::Array monitors{Map{{"id", "environment"}, {"enable", "true"}}};
    return std::make_shared<ZTStartSessionRequest>("key-123456789", std::nullopt, zentari::platform::Url(), info, monitors,
                                                   Map{{"team", "blue"}}, ZTEnvironment::current());
}

struct StarterFixture {
    explicit StarterFixture(std::string suffix = "", std::chrono::milliseconds timeout = std::chrono::seconds(10),
                            ZTSessionStarter::CallLimits limits = ZTSessionStarter::CallLimits{})
    {
        zentari::platform::HttpClientOptions options;
        options.connectTimeout = timeout;
        options.idleTimeout = timeout;
        starter = std::make_unique<ZTSessionStarter>(std::make_shared<ZTSessionHeaderBuilder>(),
                                                     *zentari::platform::Url::parse(service.baseUrl() + suffix), options, limits);
    }

    Outcome start(const ZTStartSessionRequest& request)
    {
        std::promise<Outcome> done;
        starter->startSessionWithRequest(request, [&](auto response, auto error) { done.set_value({response, error}); });
        return done.get_future().get();
    }

    Outcome answer(FakeHttpAnswer reply)
    {
        service.enqueueAnswer(std::move(reply));
        return start(*sampleRequest());
    }

    FakeHttpService service;
    std::unique_ptr<ZTSessionStarter> starter;
};

}  // namespace

TEST(ZTSessionStarter, TurnsEveryFailedAnswerIntoTheRightError)
{
    struct Case {
        unsigned status;
        std::string body;
        std::string domain;
        int64_t code;
        std::string text;
    } cases[] = {
        {401, R"({"code":"platform-mismatch"})", kZTAPIErrorDomain, 104, "API key didnt match platform"},
        {404, R"({"code":"app-not-found"})", kZTAPIErrorDomain, 102, "App not found"},
        {400, R"({"code":"invalid-params"})", kZTAPIErrorDomain, 103, "Invalid request parameters"},
        {503, R"({"code":"dispatchers-not-available"})", kZTAPIErrorDomain, 106, "No available dispatchers"},
        {500, R"({"code":"internal-error"})", kZTAPIErrorDomain, 107, "API internal error"},
        {500, "", kZTAPIErrorDomain, 110, "Unknown error"},
        {503, R"({"code":"maintenance"})", kZTAPIErrorDomain, 110, "maintenance"},
        {503, R"({"code":7})", kZTAPIErrorDomain, 110, "Unknown error"},
        {200, "", "", 0, ""},
        {200, R"({"connectionToken":"t"})", kZTAPIErrorDomain, 110, "Unknown error"},
        {200, R"({"dispatcherAddress":"wss://d","connectionToken":7})", kZTAPIErrorDomain, 110, "Unknown error"},
        {200, R"({"dispatcherAddress":"wss://d","connectionToken":"a b"})", kZTAPIErrorDomain, 110, "Unknown error"},
        {200, "not json", zentari::platform::Json::kErrorDomain, zentari::platform::Json::kInvalidValueCode, ""},
    };
    StarterFixture f;
    for (const auto& c : cases) {
        Outcome outcome = f.answer(FakeHttpAnswer::withBody(c.body, c.status));
        EXPECT_FALSE(outcome.response) << c.body;
        ASSERT_TRUE(outcome.error) << c.status << " " << c.body;
        EXPECT_EQ(outcome.error->domain(), c.domain) << c.body;
        EXPECT_EQ(outcome.error->code(), c.code) << c.body;
        if (!c.text.empty()) {
            EXPECT_EQ(outcome.error->localizedDescription(), c.text) << c.body;
        }
    }
}

TEST(ZTSessionStarter, AnArrayAnswerGivesNeitherResponseNorError)
{
    StarterFixture f;
    Outcome outcome = f.answer(FakeHttpAnswer::withBody("[1,2]"));
    EXPECT_FALSE(outcome.response);
    EXPECT_FALSE(outcome.error);
}

TEST(ZTSessionStarter, SendsTheStartCallAndReadsTheSession)
{
    StarterFixture f;
    Outcome outcome = f.answer(FakeHttpAnswer::withBody(
        R"({"dispatcherAddress":"wss://dispatch.example.invalid","connectionToken":"tok_1","id":4294967300,"sessionUrl":"https://app.example.invalid/s/1"})"));
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->dispatcherAddress, "wss://dispatch.example.invalid");
    EXPECT_EQ(outcome.response->connectionToken, "tok_1");
    EXPECT_EQ(outcome.response->sessionId, 4294967300);
    EXPECT_EQ(outcome.response->sessionURL->absoluteString(), "https://app.example.invalid/s/1");

    auto call = f.service.requests().back();
    EXPECT_EQ(call.method, "POST");
    EXPECT_EQ(call.target, "/sessions/start");
    EXPECT_EQ(call.header("Content-Type"), "application/json");
    EXPECT_EQ(call.header("User-Agent")->rfind("Zentari/1.4.8 (OSX-", 0), 0u);
    EXPECT_FALSE(call.hasHeader("Expect"));

    auto body = zentari::platform::Json::parse(call.body);
    ASSERT_TRUE(body && body->isMap());
    EXPECT_EQ(body->count(), 8u);
    EXPECT_EQ((*body)["apiKey"], Value("key-123456789"));
    EXPECT_TRUE((*body)["sdkPublicKey"].isNull());
    EXPECT_TRUE((*body)["presentConnectionToken"].isNull());
    EXPECT_EQ((*body)["protocolVersion"], Value(2));
    EXPECT_TRUE((*body).map()->contains(Value("compressionDictHash")));
    EXPECT_EQ((*body)["metadata"]["team"], Value("blue"));
    EXPECT_EQ((*body)["monitors"].at(0)["enable"], Value("true"));
    EXPECT_EQ((*body)["appInfo"]["isRealDevice"], Value(true));
    EXPECT_EQ((*body)["appInfo"].count(), 17u);
}

TEST(ZTSessionStarter, KeepsTheEndpointTextAsItIs)
{
    StarterFixture f("/");
    f.answer(FakeHttpAnswer::withBody(R"({"code":"internal-error"})", 500));
    EXPECT_EQ(f.service.requests().back().target, "//sessions/start");
}

TEST(ZTSessionStarter, AHungServiceEndsInTheTransportTimeout)
{
    StarterFixture f("", std::chrono::milliseconds(300));
    Outcome outcome = f.answer(FakeHttpAnswer::hanging());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), kZTAPIErrorDomain);
    EXPECT_EQ(outcome.error->code(), -1001);
    ASSERT_NE(outcome.error->underlyingError(), nullptr);
    EXPECT_EQ(outcome.error->underlyingError()->code(), -1001);
}

TEST(ZTSessionStarter, PutsMetadataUnderTheEncodedTokenAndOnlyLogsTheOutcome)
{
    StarterFixture f;
    zt::test::LogCapture logs;
    f.service.enqueueAnswer(FakeHttpAnswer::withBody(""));
    f.starter->updateMetadata(Map{{"build", "42"}}, "tok/with space?");
    ASSERT_TRUE(f.service.waitForRequests(1));
    auto call = f.service.requests().back();
    EXPECT_EQ(call.method, "PUT");
    EXPECT_EQ(call.target, "/sessions/tok%2Fwith%20space%3F/metadata");
    EXPECT_EQ((*zentari::platform::Json::parse(call.body))["build"], Value("42"));
    // The outcome is logged when the answer arrives, after the service has seen the call.
    ASSERT_TRUE(zt::test::waitUntil([&] { return !logs.entriesWithMessage("Metadata updated").empty(); }));

    f.service.enqueueAnswer(FakeHttpAnswer::withBody(R"({"code":"invalid-params"})", 400));
    f.starter->updateMetadata(Map{}, "tok");
    ASSERT_TRUE(f.service.waitForRequests(2));
    for (int i = 0; i < 200 && logs.entriesWithMessage("Failed to update metadata").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto failures = logs.entriesWithMessage("Failed to update metadata");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].level, 8u);
    EXPECT_NE(failures[0].extra["RESPONSE_ERROR"].string()->find("Invalid request parameters"), std::string::npos);
    EXPECT_EQ(logs.entriesWithMessage("Metadata updated").size(), 1u);
}

// Under this locale the C library counts the byte 0xE9 as a letter, so a locale-bound encoder would
// send it raw.
TEST(ZTSessionStarter, EncodesTheTokenTheSameUnderTheHostsLocale)
{
    zt::test::HostLocale german("de_DE.ISO-8859-1");
    ASSERT_TRUE(german.isSet()) << german.why();
    StarterFixture f;
    f.service.enqueueAnswer(FakeHttpAnswer::withBody(""));
    f.starter->updateMetadata(Map{}, "caf\xE9 x");
    ASSERT_TRUE(f.service.waitForRequests(1));
    EXPECT_EQ(f.service.requests().back().target, "/sessions/caf%E9%20x/metadata");
}

TEST(ZTSessionStarter, AStarterThatGoesWhileItsCallRunsStillEndsTheCallOnce)
{
    StarterFixture f;
    f.service.enqueueAnswer(FakeHttpAnswer::hanging());
    auto outcome = std::make_shared<std::promise<Outcome>>();
    f.starter->startSessionWithRequest(*sampleRequest(), [outcome](auto response, auto error) { outcome->set_value({response, error}); });
    f.starter.reset();

    auto ended = outcome->get_future();
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    Outcome result = ended.get();
    EXPECT_FALSE(result.response);
    EXPECT_TRUE(result.error);
}

TEST(ZTSessionStarter, AnswersNestedBeyondTheJsonLimitAreParseErrorsOnBothCalls)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    StarterFixture f;
    for (unsigned status : {200u, 500u}) {
        Outcome outcome = f.answer(FakeHttpAnswer::withBody(deep, status));
        EXPECT_FALSE(outcome.response);
        ASSERT_TRUE(outcome.error);
        if (status == 200) {
            EXPECT_EQ(outcome.error->domain(), zentari::platform::Json::kErrorDomain);
            EXPECT_EQ(outcome.error->code(), zentari::platform::Json::kInvalidValueCode);
        } else {
            EXPECT_EQ(outcome.error->code(), ZTAPIErrorUnknown);
            EXPECT_EQ(outcome.error->localizedDescription(), "Unknown error");
        }
    }

    zt::test::LogCapture logs;
    f.service.enqueueAnswer(FakeHttpAnswer::withBody(deep, 400));
    f.starter->updateMetadata(Map{{"build", "42"}}, "tok");
    ASSERT_TRUE(f.service.waitForRequests(3));
    for (int i = 0; i < 500 && logs.entriesWithMessage("Failed to update metadata").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto failures = logs.entriesWithMessage("Failed to update metadata");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].extra["RESPONSE"], Value(""));
    EXPECT_NE(failures[0].extra["RESPONSE_ERROR"].string()->find("Unknown error"), std::string::npos);
}

TEST(ZTSessionStarter, AnAnswerOverTheLimitOrOneThatTricklesPastTheDeadlineIsARetriedTransportFailure)
{
    const std::string session = R"({"dispatcherAddress":"ws://127.0.0.1:1","connectionToken":"tok","id":1,"sessionUrl":"http://x/s"})";
    // Spaces keep the oversized answer valid JSON, so only its size can refuse it.
    const std::string oversized = session.substr(0, session.size() - 1) + std::string((size_t(1) << 20) + 1, ' ') + "}";
    FakeHttpAnswer trickling = FakeHttpAnswer::withBody(session);
    trickling.trickle = std::chrono::milliseconds(20);
    struct Case {
        const char* name;
        FakeHttpAnswer answer;
        int64_t code;
    } cases[] = {
        {"oversized", FakeHttpAnswer::withBody(oversized), -1103},
        {"trickling", trickling, -1001},
    };
    // The idle timeout never fires for the trickle: a byte moves every 20 ms.
    ZTSessionStarter::CallLimits limits;
    limits.deadline = std::chrono::milliseconds(400);
    StarterFixture f("", std::chrono::seconds(10), limits);
    for (auto& c : cases) {
        Outcome outcome = f.answer(c.answer);
        EXPECT_FALSE(outcome.response) << c.name;
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(outcome.error->domain(), kZTAPIErrorDomain) << c.name;
        EXPECT_EQ(outcome.error->code(), c.code) << c.name;
        EXPECT_TRUE(ZTSessionConnectionController::shouldRetryAfterError(outcome.error)) << c.name;
    }
    // The same answers within the limits are sessions.
    EXPECT_TRUE(f.answer(FakeHttpAnswer::withBody(session + std::string(1000, ' '))).response);
}
