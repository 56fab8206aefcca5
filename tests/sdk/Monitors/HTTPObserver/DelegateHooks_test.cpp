#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/urlloading/RecordingURLDelegate.h"
#include "tests/sdk/Monitors/HTTPObserver/ObserverTestSupport.h"

#include "Monitors/HTTP/Observer/ZTHTTPInternalRequestState.h"
#include "Monitors/HTTP/Observer/ZTHTTPUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/standins/urlloading/URLConnection.h"
#include "platform/standins/urlloading/URLSessionConfiguration.h"

using zentari::platform::Bytes;
using zentari::platform::DispatchQueue;
using zentari::platform::URLLoadingDelegates;
using zentari::platform::URLSession;
using zentari::platform::URLSessionConfiguration;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::ClassBuilder;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Object;
using zentari::platform::runtime::Selector;
using namespace zt::test;

namespace {

using D = URLLoadingDelegates;

// The records without the metrics, which come on the delegate's thread and so in no fixed place
// among the queued ones.
std::vector<std::string> withoutMetrics(const std::vector<std::string>& calls)
{
    std::vector<std::string> kept;
    for (const auto& call : calls) {
        if (!call.starts_with("metrics "))
            kept.push_back(call);
    }
    return kept;
}

int64_t dataTotal(const std::vector<std::string>& callsOfOneID)
{
    int64_t total = 0;
    for (const auto& call : callsOfOneID) {
        if (call.starts_with("data "))
            total += std::stoll(call.substr(5));
    }
    return total;
}

// Consecutive data records as one, since a body may come in any number of pieces.
std::vector<std::string> piecesJoined(const std::vector<std::string>& callsOfOneID)
{
    std::vector<std::string> joined;
    for (const auto& call : callsOfOneID) {
        if (call.starts_with("data ") && !joined.empty() && joined.back().starts_with("data "))
            joined.back() = "data " + std::to_string(std::stoll(joined.back().substr(5)) + std::stoll(call.substr(5)));
        else
            joined.push_back(call);
    }
    return joined;
}

std::vector<std::string> ownMethodNames(Class* cls)
{
    std::vector<std::string> names;
    for (auto* method : cls->ownMethods())
        names.push_back(method->selector().name());
    return names;
}

class DelegateHooksTest : public ObserverTest {
protected:
    // A delegate whose class implements `methods`, once that class is hooked.
    std::shared_ptr<RecordingURLDelegate> hookedDelegate(unsigned methods)
    {
        auto delegate = RecordingURLDelegate::make(methods);
        EXPECT_TRUE(waitUntilHooked(delegate->getClass()));
        return delegate;
    }
    std::shared_ptr<URLSession> sessionFor(const Id& delegate)
    {
        return URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(), delegate,
                                                    DispatchQueue::serial("test.delegate"));
    }
    // Runs one delegate data task to its end (the delegate implements didCompleteWithError:).
    std::shared_ptr<zentari::platform::URLSessionTask> runTask(const std::shared_ptr<RecordingURLDelegate>& delegate, const std::string& path)
    {
        auto session = sessionFor(delegate);
        auto task = session->dataTaskWithRequest(requestFor(path));
        int ended = delegate->log->ended();
        task->resume();
        EXPECT_TRUE(delegate->log->waitForEnd(ended + 1));
        settle();
        session->finishTasksAndInvalidate();
        return task;
    }
};

}  // namespace

// A class registered after the scan is hooked through the registration notice. It implements only
// the completion method, so the response method is added: the delegate answers it from then on and
// lets every response through, and the added data method gathers the body.
TEST_F(DelegateHooksTest, AClassImplementingOnlyTheCompletionIsHookedAndTheAddedMethodsAllowAndRecord)
{
    auto delegate = hookedDelegate(kComplete);
    EXPECT_TRUE(D::answers<D::DataTaskDidReceiveResponse>(delegate));
    EXPECT_TRUE(D::answers<D::DataTaskDidReceiveData>(delegate));

    runTask(delegate, "/bytes/5?type=text/plain");
    EXPECT_EQ(delegate->log->lines(), std::vector<std::string>{"complete"});
    auto calls = withoutMetrics(recorder_->calls());
    ASSERT_FALSE(calls.empty());
    std::string id = idOf(calls[0]);
    EXPECT_EQ(piecesJoined(callsOf(calls, id)), (std::vector<std::string>{"request GET " + server_.url("/bytes/5?type=text/plain"), "response 200",
                                                            "data 5", "response 200", "finished " + FakeHttpAnswer::patternText(0, 5)}))
        << ::testing::PrintToString(recorder_->calls());
}

// A subclass that inherits every delegate method gets no hooks of its own (its session still asks
// for them) and records once through its superclass's; an override that calls the superclass's
// hooked method records each piece once.
TEST_F(DelegateHooksTest, InheritedAndSuperCallingMethodsRecordOnce)
{
    Class* base = RecordingURLDelegate::classFor(kData | kComplete);
    ASSERT_TRUE(waitUntilHooked(base));
    Class* inheriting = ClassBuilder("ObserverInheritingDelegate", base).registerClass();
    static Class* overriding = nullptr;
    overriding = ClassBuilder("ObserverOverridingDelegate", base)
                     .instanceMethod(D::DataTaskDidReceiveData::kSelector,
                                     [](Object* self, const Id& session, const Id& task, const Bytes& data) {
                                         static_cast<RecordingURLDelegate*>(self)->log->add("override");
                                         zentari::platform::runtime::msgSendSuper<D::DataTaskDidReceiveData::Signature>(
                                             self, overriding, D::selector<D::DataTaskDidReceiveData>(), session, task, data);
                                     })
                     .registerClass();
    ASSERT_TRUE(waitUntilHooked(overriding));

    for (Class* cls : {inheriting, overriding}) {
        SCOPED_TRACE(cls->name());
        auto before = recorder_->calls().size();
        auto delegate = zentari::platform::runtime::makeObject<RecordingURLDelegate>(cls);
        runTask(delegate, "/bytes/70000?type=text/plain");
        EXPECT_TRUE(ZTNetworkDelegateHooks::isHooked(cls));
        auto calls = withoutMetrics(recorder_->calls());
        calls.erase(calls.begin(), calls.begin() + std::min(before, calls.size()));
        ASSERT_FALSE(calls.empty());
        auto mine = callsOf(calls, idOf(calls[0]));
        EXPECT_EQ(dataTotal(mine), 70000);
        ASSERT_TRUE(mine.back().starts_with("finished "));
        EXPECT_EQ(mine.back().size(), std::string("finished ").size() + 70000);
        EXPECT_EQ(delegate->log->body().size(), 70000u);
    }
    EXPECT_TRUE(ownMethodNames(inheriting).empty()) << ::testing::PrintToString(ownMethodNames(inheriting));
}

// Replacements get names of their own: a drawn name the class already has is drawn again.
TEST_F(DelegateHooksTest, ASwizzledNameThatIsTakenIsDrawnAgain)
{
    static std::atomic<int> draws{0};
    ZTHTTPUtility::setNumberSource([]() -> uint32_t { return draws++ < 2 ? 0xabcu : 0xdefu; });
    Class* cls = ClassBuilder("ObserverNameCollision", zentari::platform::runtime::rootClass())
                     .instanceMethod("answer", [](Object*) -> std::string { return "host"; })
                     .instanceMethod("_HTTP_swizzle_abc_answer", [](Object*) -> std::string { return "taken"; })
                     .registerClass();
    auto previous = ZTHTTPUtility::replaceImplementationOfKnownSelector(cls, "answer", [](zentari::platform::runtime::Imp previous) {
        return zentari::platform::runtime::makeImp([previous](Object* self) -> std::string { return "hook+" + previous->call<std::string>(self); });
    });
    ZTHTTPUtility::setNumberSource(nullptr);
    ASSERT_TRUE(previous);
    auto object = zentari::platform::runtime::makeObject(cls);
    EXPECT_EQ(zentari::platform::runtime::msgSend<std::string>(object, Selector::named("answer")), "hook+host");
    EXPECT_EQ(zentari::platform::runtime::msgSend<std::string>(object, Selector::named("_HTTP_swizzle_abc_answer")), "taken");
    EXPECT_EQ(zentari::platform::runtime::msgSend<std::string>(object, Selector::named("_HTTP_swizzle_def_answer")), "host");
    EXPECT_GE(draws.load(), 3);
}

// With capture off the hooks only call the host: the delegate hears what it would unhooked, and
// nothing is recorded, not even later.
TEST_F(DelegateHooksTest, WithCaptureOffTheDelegateHooksOnlyCallTheHost)
{
    auto delegate = hookedDelegate(kAllSession);
    ZTHTTPCaptureSwitch::setEnabled(false);
    runTask(delegate, "/redirect/302/1");
    ZTHTTPCaptureSwitch::setEnabled(true);
    EXPECT_EQ(delegate->log->lines(), (std::vector<std::string>{"redirect 302", "response 200", "data", "metrics 2", "complete"}));
    clock_->advance(ZTNetworkObserver::kRepeatedRecordDelay);
    settle();
    EXPECT_TRUE(recorder_->calls().empty()) << ::testing::PrintToString(recorder_->calls());
}

// Capture switched off while an exchange runs: its end is not recorded, and nothing of it stays.
TEST_F(DelegateHooksTest, AnExchangeSwitchedOffMidFlightGetsNoAnswerAndLeavesNothing)
{
    auto delegate = hookedDelegate(kAllSession);
    auto session = sessionFor(delegate);
    auto task = session->dataTaskWithRequest(requestFor("/stall?after=3&length=10"));
    task->resume();
    // The hooks post their records before the host's method runs, so once the host has the bytes
    // their records are queued.
    ASSERT_TRUE(waitUntil([&] { return delegate->log->body().size() == 3; }));
    settle();
    auto recorded = recorder_->calls();
    ZTHTTPCaptureSwitch::setEnabled(false);
    task->cancel();
    ASSERT_TRUE(delegate->log->waitForEnd());
    settle();
    ZTHTTPCaptureSwitch::setEnabled(true);
    EXPECT_EQ(withoutMetrics(recorder_->calls()), withoutMetrics(recorded));
    ASSERT_FALSE(recorded.empty());
    auto mine = callsOf(withoutMetrics(recorded), idOf(recorded[0]));
    ASSERT_GE(mine.size(), 3u) << ::testing::PrintToString(recorded);
    EXPECT_EQ(mine[0], "request GET " + server_.url("/stall?after=3&length=10"));
    EXPECT_EQ(mine[1], "response 200");
    EXPECT_EQ(dataTotal(mine), 3);
    session->finishTasksAndInvalidate();
}

// Each hop of a redirect chain is an exchange of its own: the redirect response closes it, the
// next request opens the next under a new id, and the last pairs with the final answer.
TEST_F(DelegateHooksTest, TwoRedirectsAreThreeExchangesWithThreeIds)
{
    auto delegate = hookedDelegate(kAllSession);
    auto task = runTask(delegate, "/redirect/302/2");
    auto calls = recorder_->calls();
    auto ids = idsOf(withoutMetrics(calls));
    ASSERT_EQ(ids.size(), 3u) << ::testing::PrintToString(calls);
    EXPECT_EQ(callsOf(calls, ids[0]), (std::vector<std::string>{"request GET " + server_.url("/redirect/302/2"), "response 302", "finished "}));
    EXPECT_EQ(callsOf(calls, ids[1]),
              (std::vector<std::string>{"request GET " + server_.url("/redirect/302/1") + " after 302", "response 302", "finished "}));
    auto last = callsOf(calls, ids[2]);
    EXPECT_EQ(piecesJoined(withoutMetrics(last)), (std::vector<std::string>{"request GET " + server_.url("/redirect/302/0") + " after 302",
                                                              "response 200", "data 7", "response 200", "finished arrived"}));
    // The metrics of the whole chain belong to the final answer.
    EXPECT_NE(std::find(last.begin(), last.end(), "metrics 3"), last.end()) << ::testing::PrintToString(calls);
    EXPECT_EQ(observer().requestIDForConnectionOrTask(task.get()), ids[2]);
}

// A data task that becomes a download stays one exchange, whose body is the downloaded file.
TEST_F(DelegateHooksTest, ADataTaskBecomingADownloadKeepsItsIdAndReportsTheFile)
{
    auto delegate = hookedDelegate(kAllSession);
    delegate->disposition = D::DispositionBecomeDownload;
    runTask(delegate, "/bytes/9?type=text/plain");
    ASSERT_TRUE(delegate->log->lines().size() > 2);
    EXPECT_EQ(delegate->log->lines()[1], "become");
    auto calls = withoutMetrics(recorder_->calls());
    auto ids = idsOf(calls);
    ASSERT_EQ(ids.size(), 1u) << ::testing::PrintToString(recorder_->calls());
    auto mine = callsOf(calls, ids[0]);
    EXPECT_EQ(dataTotal(mine), 9);
    EXPECT_EQ(mine.back(), "finished " + FakeHttpAnswer::patternText(0, 9));
}

// A connection cancelled once its request was recorded fails with "cancelled"; one cancelled
// before it started records nothing at all.
TEST_F(DelegateHooksTest, ACancelledConnectionFailsWithCancelled)
{
    auto delegate = hookedDelegate(kConnection);
    auto connection = zentari::platform::URLConnection::connectionWithRequest(requestFor("/stall?after=2&length=10"), delegate);
    ASSERT_TRUE(waitUntil([&] { return delegate->log->body().size() == 2; }));
    connection->cancel();
    settle();
    auto calls = recorder_->calls();
    ASSERT_FALSE(calls.empty());
    auto mine = callsOf(calls, idOf(calls[0]));
    ASSERT_GE(mine.size(), 4u) << ::testing::PrintToString(calls);
    EXPECT_EQ(mine.front(), "request GET " + server_.url("/stall?after=2&length=10"));
    EXPECT_EQ(mine[1], "response 200");
    EXPECT_EQ(dataTotal(mine), 2);
    EXPECT_EQ(mine.back(), "failed cancelled");

    auto unstarted = zentari::platform::URLConnection::connection(requestFor("/bytes/1"), delegate, false);
    unstarted->cancel();
    settle();
    EXPECT_EQ(recorder_->calls().size(), calls.size()) << ::testing::PrintToString(recorder_->calls());
}

// A peer's declared length never sizes more than a small reservation, and a body past the cap is
// counted but recorded empty.
TEST_F(DelegateHooksTest, ALyingLengthAndABodyPastTheCap)
{
    ZTHTTPInternalRequestState state;
    state.resetAccumulator(int64_t(1) << 40);
    state.append(Bytes{'s'});
    EXPECT_LE(state.body().capacity(), ZTHTTPInternalRequestState::kMaximumReservation);

    auto delegate = hookedDelegate(kAllSession);
    runTask(delegate, "/lying-length");
    auto lying = withoutMetrics(recorder_->calls());
    ASSERT_FALSE(lying.empty());
    auto mine = callsOf(lying, idOf(lying[0]));
    ASSERT_GE(mine.size(), 3u) << ::testing::PrintToString(lying);
    EXPECT_EQ(mine[1], "response 200");
    EXPECT_TRUE(mine.back().starts_with("failed ") || mine.back() == "finished short") << mine.back();

    const size_t pastTheCap = ZTNetworkObserver::kMaximumBodySize + 1;
    auto before = recorder_->calls().size();
    runTask(delegate, "/bytes/" + std::to_string(pastTheCap));
    auto all = recorder_->calls();
    auto calls = withoutMetrics(std::vector<std::string>(all.begin() + long(before), all.end()));
    ASSERT_FALSE(calls.empty());
    auto large = callsOf(calls, idOf(calls[0]));
    EXPECT_EQ(dataTotal(large), int64_t(pastTheCap));
    EXPECT_EQ(large.back(), "finished ");
}

// A class that answers respondsToSelector: itself still says yes to the response method it was
// given, so the platform calls it and the response is recorded when it comes; what else it
// declines stays declined.
TEST_F(DelegateHooksTest, AClassDecidingWhatItAnswersStillAnswersTheResponseMethod)
{
    ASSERT_TRUE(waitUntilHooked(RecordingURLDelegate::classFor(kData | kComplete)));
    static Class* declining = nullptr;
    declining = ClassBuilder("ObserverDecliningDelegate", RecordingURLDelegate::classFor(kData | kComplete))
                    .instanceMethod("respondsToSelector:",
                                    [](Object* self, Selector selector) -> bool {
                                        return selector != D::selector<D::DataTaskDidReceiveData>() &&
                                               zentari::platform::runtime::msgSendSuper<bool(Selector)>(self, declining,
                                                                                               Selector::named("respondsToSelector:"), selector);
                                    })
                    .registerClass();
    auto delegate = zentari::platform::runtime::makeObject<RecordingURLDelegate>(declining);
    runTask(delegate, "/bytes/4?type=text/plain");
    EXPECT_TRUE(ZTNetworkDelegateHooks::isHooked(declining));
    EXPECT_TRUE(D::answers<D::DataTaskDidReceiveResponse>(delegate));
    EXPECT_FALSE(D::answers<D::DataTaskDidReceiveData>(delegate));
    auto calls = withoutMetrics(recorder_->calls());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(callsOf(calls, idOf(calls[0])), (std::vector<std::string>{"request GET " + server_.url("/bytes/4?type=text/plain"),
                                                                        "response 200", "response 200", "finished "}));
}
