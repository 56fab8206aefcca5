/*
 * Checks how an uncaught exception becomes a log text and a Sentry event, and what happens when
 * one really ends a process. The first tests call the handler directly with a made-up exception.
 * The terminate tests can't do that in their own process, so they start this binary again as a
 * child that runs only TerminateHelper.Run. Mode and service URL go to the child in environment
 * variables; back come its exit code, the reported log text and the requests received by the
 * parent's fake service.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <regex>
#include <stdexcept>

#include "Core/Diagnostics/ZTExceptionHandler.h"
#include "PublicAPI/Zentari/ZentariConfig.h"
#include "tests/sdk/Core/Diagnostics/SentryReporterFixture.h"
#include "tests/support/ChildTest.h"

using zentari::platform::Value;

namespace {

const char* const kHelperMode = "ZT_TERMINATE_HELPER_MODE";
const char* const kHelperURL = "ZT_TERMINATE_HELPER_URL";
// Differs from the 1 the helper exits with when nothing terminates it, so the parent can tell that
// the previous handler ran.
constexpr int kChainedExitCode = 42;

// Symbols run from the innermost call outwards, and each return address belongs to the symbol at
// the same index: 0x7f0000001000 + 16 gives 0x7f0000001010, and 0x555500002000 + 32 gives
// 0x555500002020.
ZTUncaughtException sampleException()
{
    return {"std::runtime_error", "disk full",
            std::vector<std::string>{"0   libzentari.so                       0x00007f0000001000 -[ZTFileCache write] + 16",
                                     "1   host                                0x0000555500002000 main + 32"},
            std::vector<uintptr_t>{0x7f0000001010, 0x555500002020}};
}

TEST(ExceptionHandlerText, EachPartOrEmptyInItsPlace)
{
    // Symbols are joined by a newline, addresses by a comma and a newline, and the addresses
    // appear in decimal.
    EXPECT_EQ(ZTExceptionHandler::logReportMessageForException(sampleException()),
              "[Uncaught NSException]\nname: std::runtime_error\nreason: disk full\n\ncall stack symbols:\n"
              "0   libzentari.so                       0x00007f0000001000 -[ZTFileCache write] + 16\n"
              "1   host                                0x0000555500002000 main + 32"
              "\n\ncall stack return addresses:\n" +
                  std::to_string(0x7f0000001010) + ",\n" + std::to_string(0x555500002020));
    EXPECT_EQ(ZTExceptionHandler::logReportMessageForException({"", std::nullopt, std::nullopt, std::nullopt}),
              "[Uncaught NSException]\nname: <empty>\nreason: <empty>\n\ncall stack symbols:\n<empty>\n\ncall stack return addresses:\n<empty>");
    // A list that is present but has no elements prints as nothing, while an absent one prints as
    // <empty>.
    EXPECT_EQ(ZTExceptionHandler::logReportMessageForException({"E", "r", std::vector<std::string>{}, std::vector<uintptr_t>{}}),
              "[Uncaught NSException]\nname: E\nreason: r\n\ncall stack symbols:\n\n\ncall stack return addresses:\n");
}

TEST(ExceptionHandlerReport, FramesRunFromTheOutermostCallWithSixteenDigitAddresses)
{
    ZTUncaughtException exception = sampleException();
    // Drops the address of main, leaving two symbols and one address. The frame for main must
    // stay, only without an instruction_addr.
    exception.callStackReturnAddresses->pop_back();
    // Building the event needs no reporter, so null will do here.
    ZTExceptionHandler handler(nullptr);
    Value body(handler.sentryEventForException(exception).serialize());

    EXPECT_EQ(body["level"], Value("fatal"));
    EXPECT_EQ(body["tags"], Value(zentari::platform::Map{{"Module", "CORE"}}));
    EXPECT_EQ(body["exception"]["values"], Value(zentari::platform::Array{Value(zentari::platform::Map{{"value", "disk full"}, {"type", "std::runtime_error"}})}));
    EXPECT_FALSE(body["message"].string());
    const Value& frames = body["stacktrace"]["frames"];
    ASSERT_EQ(frames.count(), 2u);
    // The order is reversed from the symbols: main, last in the call stack, becomes frame 0.
    EXPECT_EQ(frames.at(0)["function"], Value("main"));
    EXPECT_FALSE(frames.at(0)["instruction_addr"].string());
    EXPECT_EQ(frames.at(1)["package"], Value("libzentari.so"));
    EXPECT_EQ(frames.at(1)["symbol_addr"], Value("0x00007f0000001000"));
    // The twelve digits of 0x7f0000001010 are padded with zeros to sixteen.
    EXPECT_EQ(frames.at(1)["instruction_addr"], Value("0x00007f0000001010"));
    EXPECT_FALSE(body["stacktrace"]["registers"].map());
}

class ExceptionHandlerTest : public ::testing::Test, public zt::test::SentryReporterFixture {};

TEST_F(ExceptionHandlerTest, AHostOnlyExceptionIsNotReportedButReachesTheLogCallback)
{
    ZTExceptionHandler handler(reporter);
    std::vector<std::string> texts;
    handler.setLogCallback([&](const std::string& text) { texts.push_back(text); });
    ZTUncaughtException hostOnly = sampleException();
    // Only the symbols change; the return addresses stay as they were. Losing the libzentari.so
    // line is thus enough to keep the exception from being reported.
    hostOnly.callStackSymbols = std::vector<std::string>{"0   host   0x0000555500002000 main + 32"};
    bool finished = false;
    handler.handleException(hostOnly, [&] { finished = true; });

    // Checked without waiting: for an exception that is not reported, the completion must have run
    // by the time handleException returns.
    EXPECT_TRUE(finished);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], ZTExceptionHandler::logReportMessageForException(hostOnly));

    handler.handleException(sampleException());
    // The exception with an SDK frame gives the wait a request to end on; the count after it
    // leaves no room for one from the host-only exception.
    ASSERT_TRUE(service.waitForRequests(1));
    auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(bodyOf(requests[0])["exception"]["values"].at(0)["value"], Value("disk full"));
}

// Runs in a process of its own, started by the tests below: installs the handler over a previous
// one that exits with a known code, then lets an exception escape a thread.
void* throwFromTheSdk(void*)
{
    // The unknown monitor id makes the library itself throw std::invalid_argument, so the stack
    // holds a libzentari.so frame. Nothing on this thread catches it.
    ZentariConfig::configWithAPIKey("key", std::set<std::string>{"no-such-monitor"});
    return nullptr;
}

void* throwFromTheHost(void*)
{
    throw std::runtime_error("host trouble");
}

TEST(TerminateHelper, Run)
{
    const char* mode = std::getenv(kHelperMode);
    // An ordinary run of the whole suite must skip this body, as it always ends the process.
    if (!zt::test::isChildTest() || !mode)
        GTEST_SKIP() << "runs only as the child of a terminate test";
    // Has to be set before the handler is installed, so that it is the previous handler to which
    // control is passed on.
    std::set_terminate([] { _exit(kChainedExitCode); });

    ZTSentryLogger::Options options;
    // A real HTTP client is needed, because the fake service listens in the parent process.
    options.client = std::make_shared<zentari::platform::HttpClient>();
    options.queue = zentari::platform::DispatchQueue::serial("test.errorReports");
    options.secrets = [] { return std::vector<std::string>{}; };
    auto reporter = std::make_shared<ZTSentryLogger>(ZTSentryCredentials(std::getenv(kHelperURL), zt::test::kReportKey, std::nullopt, 6),
                                                     std::make_shared<ZTSentryLogSanitizer>(), std::move(options));
    auto handler = std::make_shared<ZTExceptionHandler>(reporter);
    // Sends the log text to the parent, which reads it as outcome.report.
    handler->setLogCallback([](const std::string& text) { zt::test::reportFromChild(text); });
    ASSERT_TRUE(ZTExceptionHandler::installTerminateHandler(handler));
    // A second installation is refused, even with the same handler.
    EXPECT_FALSE(ZTExceptionHandler::installTerminateHandler(handler));

    // GoogleTest by default catches exceptions that leave a test body, so a throw here would not
    // reach std::terminate. A thread of its own has no such catch around it.
    pthread_t thread;
    pthread_create(&thread, nullptr, std::string(mode) == "sdk" ? &throwFromTheSdk : &throwFromTheHost, nullptr);
    pthread_join(thread, nullptr);
    // Reached only if the thread returns normally.
    _exit(1);
}

// The name must match the suite and test above, or the child would not run the helper.
zt::test::ChildOutcome runTerminatingChild(const std::string& mode, const std::string& url)
{
    return zt::test::runChildTest("TerminateHelper.Run", {{kHelperMode, mode}, {kHelperURL, url}});
}

TEST(TerminateHandler, AnExceptionThrownInTheSdkIsReportedLoggedAndHandedOn)
{
    zt::test::FakeHttpService service;
    zt::test::ChildOutcome outcome = runTerminatingChild("sdk", service.baseUrl());

    EXPECT_EQ(outcome.exitCode, kChainedExitCode);
    EXPECT_TRUE(outcome.report.starts_with("[Uncaught NSException]\nname: std::invalid_argument\nreason: Unknown monitor id: no-such-monitor\n"))
        << outcome.report;
    // Read without waiting: the child has already ended, so the report must have been delivered
    // before control went on to the previous handler.
    auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    Value body = zt::test::SentryReporterFixture::bodyOf(requests[0]);
    EXPECT_EQ(body["level"], Value("fatal"));
    EXPECT_EQ(body["exception"]["values"].at(0)["type"], Value("std::invalid_argument"));
    const Value& frames = body["stacktrace"]["frames"];
    // Guards the index below, since count() - 1 would wrap around for an empty list.
    ASSERT_GT(frames.count(), 0u);
    // Frames start at the outermost call, so the last one is where the throw happened. It must
    // belong to the library.
    const Value& innermost = frames.at(frames.count() - 1);
    EXPECT_EQ(innermost["package"], Value("libzentari.so"));
    std::regex address("^0x[0-9a-f]{16}$");
    for (size_t i = 0; i < frames.count(); ++i)
        EXPECT_TRUE(std::regex_match(*frames.at(i)["instruction_addr"].string(), address));
}

TEST(TerminateHandler, AnExceptionOfTheHostOnlyIsLoggedAndHandedOnButNotReported)
{
    zt::test::FakeHttpService service;
    zt::test::ChildOutcome outcome = runTerminatingChild("host", service.baseUrl());

    EXPECT_EQ(outcome.exitCode, kChainedExitCode);
    EXPECT_TRUE(outcome.report.starts_with("[Uncaught NSException]\nname: std::runtime_error\nreason: host trouble\n")) << outcome.report;
    // Covers the stack lines as well: no frame of the library may appear in the text, though its
    // handler is the one that wrote it.
    EXPECT_EQ(outcome.report.find("libzentari.so"), std::string::npos) << outcome.report;
    EXPECT_TRUE(service.requests().empty());
}

}  // namespace
