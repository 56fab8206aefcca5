/*
 * Runs a ZTMessageGateway against a fake session controller and a manual clock, so each test
 * decides when the session opens, refuses frames or closes and when the flush timer fires. Events
 * wait in the queue and leave folded into numbered batches, while responses leave at once if the
 * session is open. Frames that meet a closed session or a refusal go to the SQLite store and are
 * replayed before newer ones. Queue work is asynchronous, so tests call tick() or settle() before
 * they look for its effects. The last test checks the message preprocessor without a gateway.
 */
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Core/MessageProcessing/MessageGateway/ZTMessageGateway.h"
#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Protocol/MessageCodec/ZTMessagesBatchPayload.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/ResponseSender/ZTResponseSender.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/support/FakeSessionController.h"
#include "tests/support/FrameBuilder.h"
#include "tests/support/FrameReader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestModels.h"
#include "tests/support/TestRequests.h"

using namespace std::chrono_literals;
using zentari::platform::Array;
using zentari::platform::Bytes;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::readFrame;
using zt::test::ZTTestEvent;

namespace {

// A payload of one blob, to make frames of an exact size.
class BlobPayload final : public ZTModel<BlobPayload, "BlobPayload">, public ZTPayloadInfoProtocol {
public:
    // Equal bytes compress to almost nothing, so a test that needs a large frame either turns
    // compression off or fills blob with incompressible bytes.
    explicit BlobPayload(size_t size = 0) : blob(size, 0x5a) {}
    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("blob", &Self::blob); });
    }
    std::string payloadId() const override { return "blob"; }
    Bytes blob;
};

// Wires the gateway to its collaborators with a flush interval of one second. The session starts
// closed, so frames go to the store until a test calls open() or restore(). Each fixture has its
// own counter and store file, so batch numbers begin at 1.
struct GatewayFixture {
    GatewayFixture()
    {
        registry->registerRequestClass(ZTRequestClass::of<zt::test::ZTTestPathRequest>());
    }
    ~GatewayFixture()
    {
        // Processing stops first, then settle() lets work already on the events queue finish, and
        // the controller drops its delegate last, while all members still exist.
        gateway->stopProcessingMessages();
        settle();
        controller->setDelegate(nullptr);
    }

    // Waits until every put, flush and reset made so far has been carried out.
    void settle() { queue->eventsQueue()->sync([] {}); }
    // One second is the full flush interval. advance() makes the timer due and settle() waits for
    // the flush, so the batches have been sent or stored on return.
    void tick()
    {
        clock->advance(1s);
        settle();
    }
    void sendEvent(const std::string& name, Array channels = {})
    {
        events.sendEventWithMonitorId("test-monitor", std::make_shared<ZTTestEvent>(name), channels);
    }
    std::shared_ptr<ZTRequest> request(int64_t number, Array channels = {7})
    {
        // The number comes back as requestId in the response, which is how the tests tell answers
        // apart.
        return ZTRequestClass::of<zt::test::ZTTestPathRequest>().makeRequest(
            zt::test::testPacket("test-monitor.read-path", number, Map{}, std::move(channels)));
    }
    void respond(int64_t number, const std::string& name)
    {
        responses.respondWithObject(std::make_shared<ZTTestEvent>(name), *request(number));
    }
    std::vector<zt::test::ReadFrame> sentFrames()
    {
        std::vector<zt::test::ReadFrame> frames;
        // takeSent() also empties the controller's list, so a call sees just the frames sent since
        // the last one.
        for (const auto& bytes : controller->takeSent())
            frames.push_back(readFrame(*bytes));
        return frames;
    }
    // The rows of the store, read beside it.
    std::vector<std::pair<int64_t, int64_t>> storedSequencesAndSessions() const
    {
        // A separate read-only connection looks at the file without going through the storage
        // object. Ordering by rowid shows the order in which rows are replayed. Finalize and close
        // accept null, so they can run after a failed step too.
        std::vector<std::pair<int64_t, int64_t>> rows;
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_open_v2(storage->dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT sequence, session_id FROM packets ORDER BY rowid", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows.emplace_back(sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    // Members are built in this order and destroyed in reverse: the directory outlives the storage
    // whose file it holds, and the senders at the end need a finished gateway.
    zt::test::TempDir dir;
    std::shared_ptr<zentari::platform::ManualDispatchClock> clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<zt::test::FakeSessionController> controller = std::make_shared<zt::test::FakeSessionController>();
    std::shared_ptr<ZTMessageQueue> queue = ZTMessageQueue::make();
    std::shared_ptr<ZTMessageStorage> storage = std::make_shared<ZTMessageStorage>(dir.file("store"));
    std::shared_ptr<ZTRequestRegistry> registry = std::make_shared<ZTRequestRegistry>();
    std::shared_ptr<ZTRequestRouter> router = std::make_shared<ZTRequestRouter>(registry);
    std::shared_ptr<ZTMessageCodec> codec = std::make_shared<ZTMessageCodec>(registry, ZTDataCompressor::compressor());
    std::shared_ptr<ZTMessageGateway> gateway =
        ZTMessageGateway::make(queue, storage, codec, controller, router, std::make_shared<ZTCounter>(), {1s, 100ms, clock});
    ZTEventSender events{gateway};
    ZTResponseSender responses{gateway};
    ZTErrorSender errors{gateway};
};

std::vector<std::string> eventNames(const zt::test::ReadFrame& frame)
{
    std::vector<std::string> names;
    // A missing name becomes "?", so such an event fails the comparison instead of dereferencing
    // null.
    for (const auto& event : frame.events())
        names.push_back(event["payload"]["name"].string() ? *event["payload"]["name"].string() : "?");
    return names;
}

Value sequence(const zt::test::ReadFrame& frame)
{
    return frame.metadata.empty() ? Value() : frame.metadata[0];
}

}  // namespace

TEST(ZTMessageGateway, BecomesTheDelegateOfQueueAndControllerAndStartsProcessing)
{
    GatewayFixture f;
    EXPECT_EQ(f.queue->delegate(), f.gateway);
    EXPECT_EQ(f.controller->delegate(), f.gateway);
    EXPECT_FALSE(f.gateway->processingStopped());
    EXPECT_EQ(f.gateway->processingQueue()->label(), "com.zentari.processingQueue");
}

TEST(ZTMessageGateway, FoldsEachGroupIntoOneBatchPerTickWithConsecutiveSequenceIds)
{
    GatewayFixture f;
    f.controller->open();
    // Events are grouped by channels, so c joins a and b although x came between them. Both
    // metadata numbers are the batch's sequence, not its channels: d has no channels and still
    // gets 3, 3.
    f.sendEvent("a", {1});
    f.sendEvent("b", {1});
    f.sendEvent("x", {2});
    f.sendEvent("c", {1});
    f.clock->advance(999ms);
    f.settle();
    EXPECT_TRUE(f.sentFrames().empty());
    f.clock->advance(1ms);
    f.settle();

    auto frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].type, Value(50));
    EXPECT_EQ(frames[0].metadata, (Array{1u, 1u}));
    EXPECT_EQ(frames[0].compression, Value(1));
    EXPECT_EQ(eventNames(frames[0]), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(frames[0].events()[0]["id"], Value("test-monitor.test-event"));
    EXPECT_EQ(frames[1].metadata, (Array{2u, 2u}));
    EXPECT_EQ(eventNames(frames[1]), std::vector<std::string>{"x"});

    // A tick with nothing queued sends no frame and uses up no number, so the next batch is 3.
    f.tick();
    EXPECT_TRUE(f.sentFrames().empty());
    f.sendEvent("d");
    f.tick();
    frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].metadata, (Array{3u, 3u}));
}

TEST(ZTMessageGateway, SendsResponsesAtOnceWhileOpenAndStoresThemWithSequenceMinusOneWhileClosed)
{
    GatewayFixture f;
    f.controller->setSessionID(12);
    f.sendEvent("queued before");
    f.tick();
    f.respond(1, "stored");
    EXPECT_TRUE(f.sentFrames().empty());
    // The batch keeps its number 1 in the store, while a response has none and is stored as -1.
    // Both rows carry the session id 12.
    EXPECT_EQ(f.storedSequencesAndSessions(), (std::vector<std::pair<int64_t, int64_t>>{{1, 12}, {-1, 12}}));

    // This event is still queued when the session opens, so the live response overtakes it and it
    // leaves at the tick as batch 2. The stored rows precede both.
    f.sendEvent("live");
    f.controller->open();
    f.respond(2, "live response");
    f.tick();

    auto frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(eventNames(frames[0]), std::vector<std::string>{"queued before"});
    EXPECT_EQ(frames[1].type, Value(30));
    EXPECT_EQ(frames[1].metadata, Array{7});
    EXPECT_EQ(frames[1].body["requestId"], Value(1));
    EXPECT_EQ(frames[1].body["data"]["name"], Value("stored"));
    EXPECT_EQ(frames[2].body["data"]["name"], Value("live response"));
    EXPECT_EQ(eventNames(frames[3]), std::vector<std::string>{"live"});
    EXPECT_EQ(frames[3].metadata, (Array{2u, 2u}));
    EXPECT_TRUE(f.storedSequencesAndSessions().empty());
}

TEST(ZTMessageGateway, DropsFramesOverTheSizeLimitAndKeepsOneOfExactlyTheLimit)
{
    GatewayFixture f;
    f.controller->setRequiresCompression(false);
    f.controller->open();
    auto response = [](size_t blobSize) {
        return std::make_shared<ZTMessage>(ZTMessageTypeResponse, "test-monitor.read-path.response", std::make_shared<BlobPayload>(blobSize),
                                           Array{}, 0);
    };
    // The overhead is measured near the limit because the blob's length header varies with its
    // size; 5000000 and 5242880 both need the 32-bit form. Compression is off, so the frame grows
    // byte for byte with the blob and limit minus overhead fills it exactly.
    constexpr size_t kProbe = 5000000;
    size_t overhead = f.codec->encodeMessage(*response(kProbe))->size() - kProbe;
    ASSERT_EQ(f.codec->encodeMessage(*response(5242880 - overhead))->size(), 5242880u);

    zt::test::LogCapture logs;
    f.gateway->sendMessage(response(5242880 - overhead));
    // One byte over the limit: the frame is neither sent nor stored, and the log reports 5242881.
    f.gateway->sendMessage(response(5242881 - overhead));
    auto sent = f.controller->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->size(), 5242880u);

    auto warnings = logs.entriesWithMessage("Message size exceeded size limit");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 8u);
    EXPECT_EQ(warnings[0].tag, "MESSAGE-GATEWAY");
    EXPECT_EQ(warnings[0].extra["MESSAGE SIZE"], Value(5242881));
    EXPECT_EQ(warnings[0].extra["LIMIT"], Value(5242880));
    EXPECT_TRUE(f.storedSequencesAndSessions().empty());
}

TEST(ZTMessageGateway, AResponseTooLargeForAFrameIsAnsweredWithOneFailureForTheSameRequest)
{
    struct Case {
        const char* name;
        bool system;
        size_t blobSize;
    };
    // Incompressible data keeps the blobs from shrinking below the limit. The second blob equals
    // the limit by itself, so whatever wraps it pushes the frame over.
    for (const Case& c : {Case{"response", false, 6u << 20}, Case{"system response", true, 5242880}}) {
        SCOPED_TRACE(c.name);
        GatewayFixture f;
        f.controller->open();
        auto request = f.request(41, {7, 8});
        request->setSystem(c.system);
        auto blob = std::make_shared<BlobPayload>();
        blob->blob = zt::test::incompressibleBytes(c.blobSize);

        zt::test::LogCapture logs;
        f.responses.respondWithObject(blob, *request);
        f.tick();

        auto frames = f.sentFrames();
        // The single frame is the failure, so the requester gets an answer under its own id 41
        // although the data was dropped. Both cases expect type 30, also for the system request.
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].type, Value(30));
        EXPECT_EQ(frames[0].metadata, Array{7});
        EXPECT_EQ(frames[0].body["success"], Value(0u));
        EXPECT_EQ(frames[0].body["requestId"], Value(41));
        EXPECT_FALSE(frames[0].body.map()->contains("data"));
        const std::string* text = frames[0].body["error"].string();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->rfind("Response of ", 0), 0u) << *text;
        EXPECT_NE(text->find(" bytes exceeds the frame limit of 5242880 bytes"), std::string::npos) << *text;
        // "Response of " has 12 characters, so the number starts there, and stoul stops at the
        // space after it. It must match the logged size.
        size_t reported = std::stoul(text->substr(12));
        EXPECT_GT(reported, 5242880u);
        auto warnings = logs.entriesWithMessage("Message size exceeded size limit");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].level, 8u);
        EXPECT_EQ(warnings[0].extra["MESSAGE SIZE"], Value(uint64_t(reported)));
    }
}

TEST(ZTMessageGateway, AnEventTooLargeForAFrameIsOnlyDropped)
{
    GatewayFixture f;
    f.controller->open();
    auto blob = std::make_shared<BlobPayload>();
    blob->blob = zt::test::incompressibleBytes(6u << 20);
    zt::test::LogCapture logs;
    f.events.sendEventWithMonitorId("test-monitor", blob, {});
    // Channel 3 puts this event in another batch than the blob, so losing that batch doesn't take
    // it along. No request waits for an event, and no failure frame replaces the blob.
    f.sendEvent("small", {3});
    f.tick();

    auto frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(eventNames(frames[0]), std::vector<std::string>{"small"});
    EXPECT_EQ(logs.entriesWithMessage("Message size exceeded size limit").size(), 1u);
}

TEST(ZTMessageGateway, AMessageThatCannotBeEncodedLeavesTheRestOfItsGroupAlone)
{
    GatewayFixture f;
    f.controller->open();
    // This payload yields no frame, yet the valid response after it arrives as type 31 and the
    // event batch still gets number 1.
    f.gateway->sendMessage(
        std::make_shared<ZTMessage>(ZTMessageTypeSystemResponse, "system.ping.response", std::make_shared<zt::test::ZTTestUnwritablePayload>(), Array{}, 0));
    f.gateway->sendMessage(
        std::make_shared<ZTMessage>(ZTMessageTypeSystemResponse, "system.ping.response", std::make_shared<ZTTestEvent>("system"), Array{}, 0));
    f.sendEvent("event");
    f.tick();
    auto frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].type, Value(31));
    EXPECT_EQ(frames[1].type, Value(50));
    EXPECT_EQ(frames[1].metadata, (Array{1u, 1u}));
}

TEST(ZTMessageGateway, AClosePutsQueuedEventsIntoTheStoreAndTheNextOpenSendsThem)
{
    GatewayFixture f;
    zt::test::LogCapture logs;
    f.controller->open();
    f.sendEvent("a");
    f.sendEvent("b");
    // No tick has passed, so the close itself must flush the queue. The two events take one row
    // because they are folded into a single batch first.
    f.controller->close();
    f.settle();
    EXPECT_TRUE(f.sentFrames().empty());
    EXPECT_EQ(f.storedSequencesAndSessions().size(), 1u);
    EXPECT_EQ(logs.entriesWithMessage("Session dropped").size(), 1u);

    f.controller->open();
    auto frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(eventNames(frames[0]), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(logs.entriesWithMessage("Session started").size(), 2u);
    EXPECT_EQ(logs.entriesWithMessage("Storage cleaned").size(), 2u);

    // r1 leaves live, while r2 meets a closed session and waits in the store until restore()
    // replays it. Two frames are seen, but one counts as a stored message.
    f.respond(1, "r1");
    f.controller->close();
    f.respond(2, "r2");
    f.controller->restore();
    EXPECT_EQ(f.sentFrames().size(), 2u);
    auto restored = logs.entriesWithMessage("Stored messages sent: 1");
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].tag, "MESSAGE-GATEWAY");
    EXPECT_EQ(logs.entriesWithMessage("Session restored").size(), 1u);
}

TEST(ZTMessageGateway, StopThenCloseThenStartRestartsSequencesAtOneWithAnEmptyStore)
{
    GatewayFixture f;
    f.controller->open();
    f.sendEvent("first run");
    f.tick();
    ASSERT_EQ(f.sentFrames().size(), 1u);

    // This event is still queued when processing stops. The tick sends nothing and the close
    // leaves no row for it, so the single row counted below is the response's.
    f.sendEvent("dropped at the close");
    f.gateway->stopProcessingMessages();
    EXPECT_TRUE(f.gateway->processingStopped());
    f.tick();
    EXPECT_TRUE(f.sentFrames().empty());
    f.controller->close();
    f.respond(1, "stored while stopped");
    EXPECT_EQ(f.storedSequencesAndSessions().size(), 1u);

    // A start after a stop begins a new run: the stored row is discarded and the numbering
    // restarts, so the next batch is 1 although the first run had used 1.
    f.gateway->startProcessingMessages();
    EXPECT_TRUE(f.storedSequencesAndSessions().empty());
    f.controller->open();
    f.sendEvent("second run");
    f.tick();
    auto frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(eventNames(frames[0]), std::vector<std::string>{"second run"});
    EXPECT_EQ(frames[0].metadata, (Array{1u, 1u}));
}

TEST(ZTMessageGateway, AFrameTheControllerRefusesIsStoredAheadOfEverythingAfterIt)
{
    GatewayFixture f;
    f.controller->open();
    // One frame is refused. The controller would accept the second response, but that would
    // overtake the first, so it is stored behind it.
    f.controller->refuseNext(1);
    f.respond(1, "refused");
    f.respond(2, "after the refusal");
    EXPECT_TRUE(f.sentFrames().empty());
    EXPECT_EQ(f.storedSequencesAndSessions().size(), 2u);

    f.sendEvent("stored too");
    f.tick();
    // The replay gets one frame through and is refused on the next, so it stops there: of three
    // rows two remain, starting with request 2.
    f.controller->refuseNext(1, 1);
    f.controller->restore();
    auto frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].body["requestId"], Value(1));
    EXPECT_EQ(f.storedSequencesAndSessions().size(), 2u);
    f.respond(3, "still behind the store");
    EXPECT_TRUE(f.sentFrames().empty());

    f.controller->open();
    f.respond(4, "live");
    frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].body["requestId"], Value(2));
    EXPECT_EQ(eventNames(frames[1]), std::vector<std::string>{"stored too"});
    EXPECT_EQ(frames[2].body["requestId"], Value(3));
    EXPECT_EQ(frames[3].body["requestId"], Value(4));
}

TEST(ZTMessageGateway, WhenTheSocketHasRoomAgainWhatWaitsInTheStoreGoesOutBeforeLiveFrames)
{
    GatewayFixture f;
    f.controller->open();
    f.controller->refuseNext(1);
    f.respond(1, "refused");
    f.respond(2, "behind it");
    EXPECT_TRUE(f.sentFrames().empty());

    // drain() reports room on the same session, with no new open() or restore(). The replay it
    // sets off empties the store, so response 3 can go straight out.
    f.controller->drain();
    f.respond(3, "live");
    auto frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 3u);
    for (int64_t i = 0; i < 3; ++i)
        EXPECT_EQ(frames[size_t(i)].body["requestId"], Value(i + 1));
    EXPECT_TRUE(f.storedSequencesAndSessions().empty());
}

TEST(ZTMessageGateway, FramesASocketNeverWroteGoBackAheadOfNewerOnesWithTheirSequence)
{
    GatewayFixture f;
    f.controller->setSessionID(5);
    f.controller->open();
    f.sendEvent("written?");
    f.tick();
    f.respond(1, "written?");
    auto taken = f.controller->takeSent();
    ASSERT_EQ(taken.size(), 2u);
    f.controller->refuseNext(1);
    f.respond(2, "refused");

    // The ending socket refuses what the gateway tries to replay before its close arrives.
    f.controller->refuseNext(1);
    f.controller->returnUnsent({*taken[0], *taken[1]});
    f.controller->close();
    // Rows are read by rowid, so the returned frames must sort ahead of the refused response that
    // was stored before them. The batch keeps sequence 1 from its first sending.
    EXPECT_EQ(f.storedSequencesAndSessions(), (std::vector<std::pair<int64_t, int64_t>>{{1, 5}, {-1, 5}, {-1, 5}}));
    f.controller->open();
    auto frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(eventNames(frames[0]), std::vector<std::string>{"written?"});
    EXPECT_EQ(frames[1].body["requestId"], Value(1));
    EXPECT_EQ(frames[2].body["requestId"], Value(2));
}

TEST(ZTMessageGateway, AStartWhileProcessingRunsKeepsTheStoreAndOneAfterAStopEmptiesIt)
{
    GatewayFixture f;
    f.respond(1, "offline");
    // Processing already runs, so this start must leave the offline response in place. The stop
    // further down is what turns the later start into a fresh run.
    f.gateway->startProcessingMessages();
    EXPECT_EQ(f.storedSequencesAndSessions().size(), 1u);
    f.gateway->stopProcessingMessages();
    f.gateway->startProcessingMessages();
    EXPECT_TRUE(f.storedSequencesAndSessions().empty());
}

TEST(ZTMessageGateway, RoutesIncomingBinaryRequestsAndIgnoresTheRest)
{
    GatewayFixture f;
    f.controller->open();
    std::vector<std::string> paths;
    f.router->addRequestSubscriptions({ZTRequestSubscription::forRequest<zt::test::ZTTestPathRequest>(
        [&](const std::shared_ptr<zt::test::ZTTestPathRequest>& request) {
            paths.push_back(request->path);
            f.errors.respondWithErrorString("no such path", *request);
        })});

    Bytes frame = zt::test::requestFrame(zt::test::requestBody("test-monitor.read-path", 5u, Map{{"path", "/tmp"}}), Array{3});
    f.controller->receive(frame);
    // Three inputs that must be dropped without an answer: text instead of binary, two bytes that
    // make no frame, and a request whose id isn't registered.
    f.controller->receive(Value("test-monitor.read-path"));
    f.controller->receive(Bytes{0x01, 0x02});
    f.controller->receive(zt::test::requestFrame(zt::test::requestBody("test-monitor.unknown", 6u, Map{})));

    EXPECT_EQ(paths, std::vector<std::string>{"/tmp"});
    auto frames = f.sentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, Value(30));
    EXPECT_EQ(frames[0].metadata, Array{3});
    EXPECT_EQ(frames[0].body["success"], Value(0u));
    EXPECT_EQ(frames[0].body["error"], Value("no such path"));
    EXPECT_EQ(frames[0].body["requestId"], Value(5u));
}

// Host threads send events and responses while the session opens and closes and the timer ticks;
// every frame must leave exactly once, batches in sequence order, each thread's messages in its order.
TEST(ZTMessageGateway, LosesDuplicatesAndReordersNothingWhileTheSessionComesAndGoes)
{
    GatewayFixture f;
    constexpr int kThreads = 8, kPerThread = 100;
    std::atomic<bool> sending{true};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            auto request = f.request(0);
            for (int i = 0; i < kPerThread; ++i) {
                std::string name = std::to_string(t) + ":" + std::to_string(i);
                // A thread stays on one channel group, t % 3, so its events travel in one stream
                // whose order can be checked, while several threads share that group.
                f.sendEvent(name, {t % 3});
                if (i % 5 == 0)
                    f.errors.respondWithErrorString(name, *request);
            }
        });
    std::thread session([&] {
        for (int round = 0; sending.load(); ++round) {
            // Rounds alternate open() and restore(), so both ways of replaying race with the
            // senders. Each round ends closed, which pushes frames into the store.
            if (round % 2)
                f.controller->restore();
            else
                f.controller->open();
            std::this_thread::yield();
            f.controller->close();
        }
    });
    std::thread ticker([&] {
        while (sending.load())
            f.clock->advance(1s);
    });
    // The senders are joined before the flag falls, so the session and the ticker keep running for
    // as long as anything is being sent.
    for (auto& sender : senders)
        sender.join();
    sending.store(false);
    session.join();
    ticker.join();
    // The last round left the session closed. This open replays the store and the tick flushes
    // events still queued; without them the totals below could fall short.
    f.controller->open();
    f.tick();

    // The next index expected from each thread. Events advance by 1, responses by 5 because they
    // are sent at 0, 5 and so on to 95, so both counters end at 100. A lost, repeated or swapped
    // message breaks the match, as when "3:10" arrives while 5 is expected.
    std::vector<int> nextEvent(kThreads, 0), nextResponse(kThreads, 0);
    uint64_t lastSequence = 0;
    for (const auto& frame : f.sentFrames()) {
        if (frame.type == Value(30)) {
            std::string name = *frame.body["error"].string();
            int t = std::stoi(name.substr(0, name.find(':')));
            EXPECT_EQ(name, std::to_string(t) + ":" + std::to_string(nextResponse[t]));
            nextResponse[t] += 5;
            continue;
        }
        ASSERT_EQ(frame.type, Value(50));
        // Strictly greater rejects a batch that is sent twice as well as one out of order.
        EXPECT_GT(*sequence(frame).uint64(), lastSequence);
        lastSequence = *sequence(frame).uint64();
        for (const auto& name : eventNames(frame)) {
            int t = std::stoi(name.substr(0, name.find(':')));
            EXPECT_EQ(name, std::to_string(t) + ":" + std::to_string(nextEvent[t]));
            ++nextEvent[t];
        }
    }
    EXPECT_EQ(nextEvent, std::vector<int>(kThreads, kPerThread));
    EXPECT_EQ(nextResponse, std::vector<int>(kThreads, kPerThread));
    EXPECT_TRUE(f.storedSequencesAndSessions().empty());
}

TEST(ZTMessagePreprocessor, PutsOtherMessagesFirstAndFoldsTheEventsIntoOneNumberedBatch)
{
    auto counter = std::make_shared<ZTCounter>();
    ZTMessagePreprocessor preprocessor(counter);
    auto message = [](ZTMessageType type, const std::string& name) {
        return ZTMessage(type, name, std::make_shared<ZTTestEvent>(name), Array{}, 0);
    };
    // r1 and r2 keep their order and come first although an event preceded them; a and b follow
    // inside one batch.
    auto processed = preprocessor.preprocessMessages({message(ZTMessageTypeEvent, "a"), message(ZTMessageTypeSystemResponse, "r1"),
                                                      message(ZTMessageTypeEvent, "b"), message(ZTMessageTypeResponse, "r2")});
    ASSERT_EQ(processed.size(), 3u);
    EXPECT_EQ(processed[0]->messageId(), "r1");
    EXPECT_EQ(processed[1]->messageId(), "r2");
    EXPECT_EQ(processed[2]->type(), ZTMessageTypeBatch);
    EXPECT_EQ(processed[2]->sequenceID(), 1);
    auto batch = std::dynamic_pointer_cast<const ZTMessagesBatchPayload>(processed[2]->payload());
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->messages().size(), 2u);
    EXPECT_EQ(batch->messages()[1].messageId(), "b");

    // Without an event there is no batch and the counter stays at 1, so the next batch, made for
    // c, gets 2.
    EXPECT_EQ(preprocessor.preprocessMessages({message(ZTMessageTypeResponse, "r3")}).size(), 1u);
    EXPECT_EQ(counter->value(), 1);
    EXPECT_EQ(preprocessor.preprocessMessages({message(ZTMessageTypeEvent, "c")})[0]->sequenceID(), 2);
}
