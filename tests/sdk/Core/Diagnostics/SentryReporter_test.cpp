/*
 * Follows log calls through ZTLogger and ZTSentryLogger to the HTTP requests that reach a fake
 * collection service, then checks credentials, severity mapping and the log sanitizer on their
 * own. The fixture's reporter is attached to a logger with reporting switched on; a test logs,
 * waits for the expected number of requests and reads their bodies. Sending happens on a queue, so
 * results must be waited for before they are read. Some tests attach a reporter of their own to
 * control its queue or its source of secrets.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "Core/Diagnostics/ZTSentryLogger.h"
#include "Core/Environment/Logger/ZTLogger.h"
#include "platform/text/Format.h"
#include "platform/text/SecretMask.h"
#include "tests/sdk/Core/Diagnostics/SentryReporterFixture.h"
#include "tests/support/Gate.h"

using zentari::platform::Array;
using zentari::platform::Error;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::FakeHttpAnswer;
using zt::test::FakeHttpRequest;

namespace {

// The fixture is a base class, so its reporter is already built when the constructor body hands it
// to the logger.
class SentryReporterTest : public ::testing::Test, public zt::test::SentryReporterFixture {
protected:
    SentryReporterTest()
    {
        logger.setReporter(reporter);
        logger.setShouldReportLogs(true);
    }

    // Returns whatever has arrived after the wait, which can be more or fewer than count. Callers
    // therefore assert the exact size before indexing: fewer means a timeout, more means an
    // unwanted report.
    std::vector<FakeHttpRequest> requestsAfter(size_t count)
    {
        EXPECT_TRUE(service.waitForRequests(count));
        return service.requests();
    }

    // As a member of the derived class the logger is destroyed before the fixture, and so before
    // the host and secrets that its reporter reads.
    ZTLogger logger{nullptr, nullptr};
};

TEST_F(SentryReporterTest, AnErrorOfTheLogIsOnePostWithTheAuthHeaderAndTheEventAsJson)
{
    // The error is nested so that the report has to carry the cause as well as the error that was
    // logged.
    Error cause("NSPOSIXErrorDomain", 2, "No such file or directory");
    logger.log(16, "STORAGE", Map{{"ERROR", Error("ZTStorage", 101, "Cannot open", cause).toValue()}, {"path", "/tmp/db"}}, "Store.cpp",
               7, "Failed to open db");

    auto requests = requestsAfter(1);
    ASSERT_EQ(requests.size(), 1u);
    const FakeHttpRequest& post = requests[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/6/store/");
    EXPECT_EQ(post.header("Content-Type"), "application/json");
    EXPECT_EQ(post.header("User-Agent"), ZTSentryCredentials::clientName());
    // The client part must have the form name/version. The end anchor directly after the key shows
    // that nothing follows it when the credentials hold no secret.
    std::regex auth("^Sentry sentry_version=7,sentry_client=[^,/]+/[^,]+,sentry_timestamp=[0-9]+,sentry_key=" +
                    std::string(zt::test::kReportKey) + "$");
    EXPECT_TRUE(std::regex_match(post.header("X-Sentry-Auth").value_or(""), auth)) << post.header("X-Sentry-Auth").value_or("");

    Value body = bodyOf(post);
    EXPECT_EQ(body["level"], Value("error"));
    EXPECT_EQ(body["message"], Value("Failed to open db"));
    EXPECT_EQ(body["tags"], Value(Map{{"Module", "STORAGE"}, {"SDK", "1.4.8"}, {"Bundle ID", "com.example.host"}}));
    EXPECT_EQ(body["extra"]["path"], Value("/tmp/db"));
    // The logged error forms the first line, and its cause follows the heading on a line indented
    // by a tab.
    EXPECT_EQ(body["extra"]["ERROR"], Value("Cannot open, code: 101, domain: ZTStorage\nUnderlying errors:\n"
                                            "\tNo such file or directory, code: 2, domain: NSPOSIXErrorDomain"));
    EXPECT_TRUE(body["contexts"]["app"].map());
}

TEST_F(SentryReporterTest, WarningsErrorsAndFatalsAreReportedWithTheirSeverity)
{
    // The message of each call is the name of the expected severity, so a body can be checked
    // against itself and the order of arrival does not matter.
    const std::map<uint64_t, std::string> severities{{8, "warning"}, {16, "error"}, {32, "fatal"}};
    for (const auto& [level, name] : severities)
        logger.log(level, "CORE", {}, "f.cpp", 1, name);

    auto requests = requestsAfter(severities.size());
    ASSERT_EQ(requests.size(), severities.size());
    for (const auto& request : requests) {
        Value body = bodyOf(request);
        EXPECT_EQ(body["level"], body["message"]);
        EXPECT_EQ(body["tags"]["Module"], Value("CORE"));
    }
}

TEST_F(SentryReporterTest, NothingIsSentWhileReportsAreOffOrForRoutineLevels)
{
    logger.setShouldReportLogs(false);
    logger.log(16, "CORE", {}, "f.cpp", 1, "while off");
    logger.setShouldReportLogs(true);
    // Levels 1, 2 and 4 are not reported even with reports on; 8 is the lowest of the single
    // levels tested here that is.
    for (uint64_t level : {1, 2, 4})
        logger.log(level, "CORE", {}, "f.cpp", 1, "routine");
    // Absence cannot be waited for, so a reportable call goes last. Once it has arrived, a total
    // of one request shows that none of the earlier calls was sent ahead of it.
    logger.log(8, "CORE", {}, "f.cpp", 1, "marker");

    auto requests = requestsAfter(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(bodyOf(requests[0])["message"], Value("marker"));
}

TEST_F(SentryReporterTest, SecretsAndConnectionTokensAppearOnlyMasked)
{
    const std::string apiKey = "zt-live-0123456789abcdef";
    const std::string token = "tok-ABCDEFGHIJKLMNOPQRST";
    // Set after the reporter was built, which works because its secrets function reads this field
    // on demand. The token in the URL below is deliberately not listed: it has to be recognized by
    // its connectionToken parameter.
    secrets = {apiKey, token};
    logger.log(16, "WEBSOCKET", Map{{"URL", "wss://d.example/create?connectionToken=other-token-12345678&x=1"}, {"nested", Map{{"key", apiKey}}}},
               "f.cpp", 1, zentari::platform::format("Cannot open with key %@ and token %@", apiKey, token));

    auto requests = requestsAfter(1);
    ASSERT_EQ(requests.size(), 1u);
    // The search covers the raw body, so a secret that slipped into a field not compared below
    // would be found too.
    const std::string& text = requests[0].body;
    for (const std::string& secret : {apiKey, token, std::string("other-token-12345678")})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    Value body = bodyOf(requests[0]);
    EXPECT_EQ(body["message"], Value("Cannot open with key " + zentari::platform::SecretMask::mask(apiKey) + " and token " +
                                     zentari::platform::SecretMask::mask(token)));
    // Just the parameter's value is masked; the rest of the URL, including "&x=1", has to survive.
    EXPECT_EQ(body["extra"]["URL"], Value("wss://d.example/create?connectionToken=" + zentari::platform::SecretMask::mask("other-token-12345678") + "&x=1"));
    EXPECT_EQ(body["extra"]["nested"]["key"], Value(zentari::platform::SecretMask::mask(apiKey)));
}

TEST_F(SentryReporterTest, AFailingEndpointAndALogCallInsideAReportStartNoFurtherReport)
{
    // Each connection is dropped, so the posts fail. A failure that was itself reported would show
    // up as an extra request.
    service.setResponder([](const FakeHttpRequest&) { return FakeHttpAnswer::dropping(); });
    // Something the reporter calls while it builds the report logs an error on the same thread.
    ZTSentryLogger::Options options;
    options.client = std::make_shared<zentari::platform::HttpClient>();
    options.queue = zentari::platform::DispatchQueue::serial("test.errorReports");
    options.contextSources = host.sources();
    options.secrets = [this] {
        // Without a guard this call would start another report, which would ask for the secrets
        // again and so recurse without end.
        logger.log(16, "CORE", {}, "f.cpp", 1, "inside the report");
        return std::vector<std::string>{};
    };
    logger.setReporter(std::make_shared<ZTSentryLogger>(ZTSentryCredentials(service.baseUrl(), zt::test::kReportKey, std::nullopt, 6),
                                                         std::make_shared<ZTSentryLogSanitizer>(), std::move(options)));

    logger.log(16, "CORE", {}, "f.cpp", 1, "first");
    // Waiting here fixes the order of arrival, so that the indexes used below are certain.
    ASSERT_TRUE(service.waitForRequests(1));
    logger.log(16, "CORE", {}, "f.cpp", 1, "second");

    auto requests = requestsAfter(2);
    // Exactly two requests means that neither the nested log call nor the failed posts led to a
    // report.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(bodyOf(requests[0])["message"], Value("first"));
    EXPECT_EQ(bodyOf(requests[1])["message"], Value("second"));
}

TEST_F(SentryReporterTest, HostThreadsOnlyQueueWarningsAndTheCrashReportLeavesWithTheQueueFull)
{
    // The collection service never answers, and the reporter's queue is held until the warnings are in.
    service.setResponder([](const FakeHttpRequest&) { return FakeHttpAnswer::hanging(); });
    auto queue = zentari::platform::DispatchQueue::serial("test.errorReports.held");
    zt::test::Gate held;
    // The queue is serial, so this block keeps later work from running until the gate opens. It
    // refers to the local gate, which must live until the block has finished.
    queue->async([&held] { held.wait(); });
    ZTSentryLogger::Options options;
    options.client = std::make_shared<zentari::platform::HttpClient>();
    options.queue = queue;
    options.contextSources = host.sources();
    auto queued = std::make_shared<ZTSentryLogger>(ZTSentryCredentials(service.baseUrl(), zt::test::kReportKey, std::nullopt, 6),
                                                   std::make_shared<ZTSentryLogSanitizer>(), std::move(options));
    logger.setReporter(queued);

    std::vector<std::thread> hosts;
    for (int thread = 0; thread < 4; ++thread)
        hosts.emplace_back([this, thread] {
            // Four threads log 25 warnings each, numbered 0 to 99 without repeats: thread 3 at i =
            // 24 gives 99.
            for (int i = 0; i < 25; ++i)
                logger.log(8, "CORE", {}, "host.cpp", i, "warning " + std::to_string(thread * 25 + i));
        });
    // The joins return although the queue is still blocked, which shows that logging a warning
    // does not wait for the queue.
    for (auto& host : hosts)
        host.join();
    // These two checks are EXPECTs on purpose of control flow: they do not leave the test on
    // failure, so the gate below is still opened and the blocked queue released.
    EXPECT_EQ(queued->waitingReports(), ZTSentryLogger::kMaximumWaitingReports);
    // Each of the 100 warnings is either waiting or counted as dropped, so the two numbers must
    // add up to 100.
    EXPECT_EQ(queued->droppedReports(), 100u - ZTSentryLogger::kMaximumWaitingReports);

    held.open();
    // With the gate open, warnings go out until the in-flight limit is reached. They hang there,
    // so the slots stay taken when the crash is reported.
    ASSERT_TRUE(service.waitForRequests(ZTSentryLogger::kMaximumReportsInFlight));
    ZTSentryEvent crash(ZTSentrySeverityFatal, host.sources());
    crash.setExceptions({ZTSentryException("the crash", "std::logic_error")});
    // The crash report must pass both the full in-flight slots and the warnings still waiting;
    // queued behind them it would never leave, as no answer frees a slot.
    ASSERT_TRUE(queued->logSentryEvent(crash));

    auto requests = requestsAfter(ZTSentryLogger::kMaximumReportsInFlight + 1);
    ASSERT_EQ(requests.size(), ZTSentryLogger::kMaximumReportsInFlight + 1);
    EXPECT_EQ(bodyOf(requests.back())["exception"]["values"].at(0)["value"], Value("the crash"));
    // Which warnings went first depends on how the threads interleaved, so just the prefix is
    // checked.
    for (size_t i = 0; i < ZTSentryLogger::kMaximumReportsInFlight; ++i)
        EXPECT_TRUE(bodyOf(requests[i])["message"].string()->starts_with("warning ")) << requests[i].body;
    // No answer came, so nothing but the two POSTs in flight has left the queue.
    EXPECT_EQ(queued->waitingReports(), ZTSentryLogger::kMaximumWaitingReports - ZTSentryLogger::kMaximumReportsInFlight);
}

TEST_F(SentryReporterTest, TheSecretPairEndsTheAuthHeaderOnlyWhenASecretIsGiven)
{
    EXPECT_EQ(reporter->authHeader().find("sentry_secret"), std::string::npos);
    auto withSecret = makeReporter("fedcba9876543210fedcba9876543210");
    std::string header = withSecret->authHeader();
    EXPECT_TRUE(header.starts_with("Sentry sentry_version=7,")) << header;
    // The secret has to come last, directly after the key, and both must appear unaltered.
    EXPECT_TRUE(header.ends_with(",sentry_key=" + std::string(zt::test::kReportKey) + ",sentry_secret=fedcba9876543210fedcba9876543210"))
        << header;
}

TEST(SentryReporter, SeverityOfEachLogLevel)
{
    // Levels are matched as whole values, not bit by bit: 24 is 8 and 16 combined, yet it maps to
    // debug, as 0 does, and not to warning or error.
    const std::map<uint64_t, ZTSentrySeverity> table{{32, ZTSentrySeverityFatal}, {16, ZTSentrySeverityError}, {8, ZTSentrySeverityWarning},
                                                     {4, ZTSentrySeverityInfo},   {1, ZTSentrySeverityInfo},   {2, ZTSentrySeverityDebug},
                                                     {0, ZTSentrySeverityDebug},  {24, ZTSentrySeverityDebug}};
    for (const auto& [level, severity] : table)
        EXPECT_EQ(ZTSentryLogger::severityFromLogLevel(level), severity) << level;
}

TEST(SentryCredentials, ProjectOfEachEndpointKindAndNoReporterWithoutAKey)
{
    // The kinds None and Other share project 6 with staging, so their reports would not mix with
    // production's project 2.
    const std::map<ZTEndpointEnvironment, uint64_t> projects{{ZTEndpointEnvironmentStaging, 6}, {ZTEndpointEnvironmentReleaseCandidate, 7},
                                                             {ZTEndpointEnvironmentProduction, 2}, {ZTEndpointEnvironmentNone, 6},
                                                             {ZTEndpointEnvironmentOther, 6}};
    for (const auto& [kind, project] : projects) {
        ZTSentryCredentials credentials(kind);
        EXPECT_EQ(credentials.appID(), project) << kind;
        EXPECT_FALSE(credentials.password());
        // The build configures no reporting key by default, so no reporter exists and no URL is filtered.
        EXPECT_FALSE(credentials.isConfigured());
        EXPECT_EQ(credentials.endpoint(), "");
        EXPECT_EQ(ZTSentryLogger::reporterForEndpoint(kind), nullptr);
    }
    // Given a key and a base URL, the project number and "store/" are appended to the base.
    EXPECT_EQ(ZTSentryCredentials("https://errors.example/api/", "k", std::nullopt, 2).endpoint(), "https://errors.example/api/2/store/");
}

TEST(SentryLogSanitizer, ErrorsAnywhereBecomeTheirDescriptionWithEveryUnderlyingError)
{
    Error first("A", 1, "first cause");
    Error second("B", 2, "second cause");
    Map userInfo{{Error::kLocalizedDescriptionKey, "outer"},
                 {ZTSentryLogSanitizer::kMultipleUnderlyingErrorsKey, Array{first.toValue(), second.toValue()}}};
    Error outer("Outer", 7, userInfo);
    // Set after the list of further causes, yet it comes first in the description: the direct
    // cause precedes those from the list.
    outer.setUnderlyingError(Error("C", 3, "direct cause"));
    ZTSentryLogSanitizer sanitizer;

    // There is one line break after the heading and none between the causes, which are separated
    // by their leading tabs alone.
    const std::string expected = "outer, code: 7, domain: Outer\nUnderlying errors:\n\tdirect cause, code: 3, domain: C"
                                 "\tfirst cause, code: 1, domain: A\tsecond cause, code: 2, domain: B";
    EXPECT_EQ(sanitizer.errorDescription(outer), expected);

    Value asLogged = outer.toValue();
    Map withMultiple = *asLogged.map();
    // Here the list sits at the top level of the error's dictionary form, and the sanitizer must
    // produce the same text as it does for the Error itself.
    withMultiple.set(ZTSentryLogSanitizer::kMultipleUnderlyingErrorsKey, Array{first.toValue(), second.toValue()});
    // The list shows that an error inside an array is replaced while the number beside it stays.
    // The plain map shows that a dictionary which is not an error is kept as a dictionary.
    Map sanitized = sanitizer.sanitizeDictionary(Map{{"ERROR", withMultiple}, {"list", Array{Value(first.toValue()), Value(5)}},
                                                     {"plain", Map{{"n", 1}}}});
    EXPECT_EQ(sanitized["ERROR"], Value(expected));
    EXPECT_EQ(sanitized["list"], Value(Array{Value("first cause, code: 1, domain: A"), Value(5)}));
    EXPECT_EQ(sanitized["plain"], Value(Map{{"n", 1}}));
}

}  // namespace
