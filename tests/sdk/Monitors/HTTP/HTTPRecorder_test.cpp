#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Gate.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WireForm.h"

#include "Core/Utilities/ZTHashes.h"
#include "Core/Utilities/ZTPrivateFolder.h"
#include "Monitors/HTTP/Model/ZTHTTPRequestEvent.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseEvent.h"
#include "Monitors/HTTP/Recorder/ZTHTTPRecorder.h"
#include "platform/system/Clock.h"
#include "platform/system/StandardFolders.h"

using zentari::platform::Bytes;
using zentari::platform::Date;
using zentari::platform::HttpHeaders;
using zentari::platform::HttpRequest;
using zentari::platform::HttpResponse;
using zentari::platform::HttpVersion;
using zentari::platform::StandardFolders;
using zentari::platform::Value;
using zt::test::bytesOf;
using zt::test::wireForm;

namespace {

constexpr int64_t kStartMicros = 1'700'000'000'000'000;

HttpRequest postRequest(std::optional<Bytes> body)
{
    HttpRequest request;
    request.method = "POST";
    request.url = "https://api.example.test/upload";
    request.headers = HttpHeaders{{"Content-Type", "application/octet-stream"}};
    request.body = std::move(body);
    return request;
}

HttpResponse okResponse(std::optional<std::string> contentType = "text/plain")
{
    HttpResponse response;
    response.statusCode = 200;
    response.version = HttpVersion::Http11;
    if (contentType)
        response.headers.add("Content-Type", *contentType);
    return response;
}

Bytes bodyOfSize(size_t size)
{
    Bytes body(size);
    for (size_t i = 0; i < size; ++i)
        body[i] = uint8_t(i * 31 + 7);
    return body;
}

ZTHTTPTaskMetrics metricsWithBodyBytes(int64_t headerBytes, int64_t bodyBytes)
{
    zentari::platform::HttpTransferMetrics transfer;
    transfer.startWallNanoseconds = kStartMicros * 1000;
    transfer.totalMicros = 4000;
    transfer.responseHeaderBytes = headerBytes;
    transfer.responseBodyBytes = bodyBytes;
    transfer.remoteAddress = "203.0.113.9";
    transfer.remotePort = 443;
    return ZTHTTPTaskMetrics{{ZTHTTPTransactionMetrics(transfer, HttpVersion::Http11)}};
}

// One recorder over a file cache in a temporary caches folder, at a clock the test sets.
class HTTPRecorderTest : public ::testing::Test {
protected:
    HTTPRecorderTest()
    {
        StandardFolders::setOverride(StandardFolders::Kind::Caches, caches_.path());
        zentari::platform::Clock::setCurrent(&clock_);
        fileCache_ = std::make_shared<ZTFileCache>();
        storage_ = std::make_shared<ZTHTTPRequestsStorage>(std::make_shared<ZTTimestampProvider>());
        buffer_ = std::make_shared<ZTEventsBuffer>();
        recorder_ = std::make_shared<ZTHTTPRecorder>(
            buffer_, std::make_shared<ZTHTTPCache>(fileCache_, ZTHTTPCache::kMaximumTotalSize, writeQueue_), storage_);
    }
    ~HTTPRecorderTest() override
    {
        // The cache's files are done before their folder goes, and before the process may exit.
        waitForWrites();
        zentari::platform::Clock::setCurrent(nullptr);
        StandardFolders::setOverride(StandardFolders::Kind::Caches, "");
    }

    // Every file change the cache handed over so far is done.
    void waitForWrites() { writeQueue_->sync([] {}); }

    void collectEvents()
    {
        recorder_->setEventCallback([this](const std::vector<ZTEventsBuffer::Event>& events) {
            std::lock_guard lock(eventsMutex_);
            events_.insert(events_.end(), events.begin(), events.end());
        });
    }
    std::vector<ZTEventsBuffer::Event> events() const
    {
        std::lock_guard lock(eventsMutex_);
        return events_;
    }
    void advanceMilliseconds(int64_t milliseconds)
    {
        clock_.set(Date::fromMicroseconds(clock_.now().microsecondsSince1970() + milliseconds * 1000));
    }

    // The wire form of the only event, which must be of that type.
    template <typename Event>
    static Value wireOf(const ZTEventsBuffer::Event& event)
    {
        const auto* typed = dynamic_cast<const Event*>(event.get());
        EXPECT_NE(typed, nullptr);
        return typed ? wireForm(*typed) : Value();
    }

    // Records one complete exchange and returns the wire form of its response event.
    Value responseWireOf(const std::string& requestID, const HttpResponse& response, const Bytes& body)
    {
        size_t before = events().size();
        recorder_->recordRequestWillBeSentWithRequestID(requestID, postRequest(std::nullopt), std::nullopt);
        recorder_->recordResponseReceivedWithRequestID(requestID, response);
        recorder_->recordLoadingFinishedWithRequestID(requestID, body);
        auto recorded = events();
        EXPECT_EQ(recorded.size(), before + 2);
        return recorded.size() == before + 2 ? wireOf<ZTHTTPResponseEvent>(recorded.back()) : Value();
    }

    zt::test::TempDir caches_;
    zentari::platform::FixedClock clock_{Date::fromMicroseconds(kStartMicros)};
    std::shared_ptr<ZTFileCache> fileCache_;
    std::shared_ptr<zentari::platform::DispatchQueue> writeQueue_ = zentari::platform::DispatchQueue::serial("test.HTTP.bodyCache");
    std::shared_ptr<ZTHTTPRequestsStorage> storage_;
    std::shared_ptr<ZTEventsBuffer> buffer_;
    std::shared_ptr<ZTHTTPRecorder> recorder_;
    mutable std::mutex eventsMutex_;
    std::vector<ZTEventsBuffer::Event> events_;
};

TEST_F(HTTPRecorderTest, PairsTheResponseWithItsRequestByIdAndTimesItOnTheClock)
{
    recorder_->recordRequestWillBeSentWithRequestID("A", postRequest(bytesOf("ping")), std::nullopt);
    advanceMilliseconds(250);
    recorder_->recordResponseReceivedWithRequestID("A", okResponse());
    recorder_->recordMetrics(metricsWithBodyBytes(120, 5), "A");
    recorder_->recordDataReceivedWithRequestID("A", 5);
    recorder_->recordLoadingFinishedWithRequestID("A", bytesOf("hello"));
    EXPECT_EQ(buffer_->heldCount(), 2u);

    collectEvents();
    auto recorded = events();

    ASSERT_EQ(recorded.size(), 2u);
    Value request = wireOf<ZTHTTPRequestEvent>(recorded[0]);
    EXPECT_EQ(request["request"]["uid"], Value("A"));
    EXPECT_EQ(*request["request"]["body"].data(), bytesOf("ping"));
    EXPECT_EQ(request["request"]["size"].uint64(), 4u);
    EXPECT_EQ(request["large_body"], Value(false));
    Value response = wireOf<ZTHTTPResponseEvent>(recorded[1]);
    EXPECT_EQ(response["response"]["requestUid"], Value("A"));
    EXPECT_EQ(response["response"]["code"].uint64(), 200u);
    EXPECT_EQ(response["response"]["tookMs"].float64(), 250.0);
    EXPECT_EQ(*response["response"]["body"].data(), bytesOf("hello"));
    EXPECT_EQ(response["response"]["size"].uint64(), 125u);
    EXPECT_EQ(response["response"]["remoteAddress"], Value("203.0.113.9:443"));
    EXPECT_TRUE(response["response"]["timings"].isMap());
    EXPECT_EQ(response["large_body"], Value(false));
    EXPECT_EQ(storage_->count(), 0u);
}

TEST_F(HTTPRecorderTest, ARepeatedRequestRecordKeepsTheClockAndRecordsAfterTheAnswerLeaveNoEntry)
{
    collectEvents();
    recorder_->recordRequestWillBeSentWithRequestID("A", postRequest(std::nullopt), std::nullopt);
    advanceMilliseconds(500);
    recorder_->recordRequestRepeatedWithRequestID("A", postRequest(std::nullopt));
    advanceMilliseconds(200);
    recorder_->recordLoadingFinishedWithRequestID("A", bytesOf("done"));

    // Records that open no exchange are refused once it was answered.
    recorder_->recordRequestRepeatedWithRequestID("A", postRequest(std::nullopt));
    recorder_->recordMetrics(metricsWithBodyBytes(100, 4), "A");
    recorder_->recordResponseReceivedWithRequestID("A", okResponse());

    auto recorded = events();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(wireOf<ZTHTTPRequestEvent>(recorded[1])["request"]["uid"], Value("A"));
    EXPECT_EQ(wireOf<ZTHTTPResponseEvent>(recorded[2])["response"]["tookMs"].float64(), 700.0);
    EXPECT_EQ(storage_->count(), 0u);
}

// Ids the host reports are its own text and may come again: each request record opens an exchange.
TEST_F(HTTPRecorderTest, ARequestRecordOfAnAnsweredIdOpensANewExchange)
{
    collectEvents();
    responseWireOf("reused", okResponse(), bytesOf("first"));
    advanceMilliseconds(40);
    recorder_->recordRequestWillBeSentWithRequestID("reused", postRequest(bytesOf("again")), std::nullopt);
    advanceMilliseconds(30);
    recorder_->recordResponseReceivedWithRequestID("reused", okResponse());
    recorder_->recordLoadingFinishedWithRequestID("reused", bytesOf("second"));

    auto recorded = events();
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(*wireOf<ZTHTTPRequestEvent>(recorded[2])["request"]["body"].data(), bytesOf("again"));
    Value second = wireOf<ZTHTTPResponseEvent>(recorded[3]);
    EXPECT_EQ(*second["response"]["body"].data(), bytesOf("second"));
    EXPECT_EQ(second["response"]["tookMs"].float64(), 30.0);
    EXPECT_EQ(storage_->count(), 0u);
}

TEST(ZTHTTPRequestsStorage, AnEntryKeepsTheRequestWithoutItsBody)
{
    ZTHTTPRequestsStorage storage(std::make_shared<ZTTimestampProvider>());
    storage.addRequest(postRequest(bodyOfSize(1024)), "A");
    auto kept = storage.requestForID("A");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->url, "https://api.example.test/upload");
    EXPECT_EQ(kept->headers.value("Content-Type"), "application/octet-stream");
    EXPECT_FALSE(kept->body);
}

TEST_F(HTTPRecorderTest, ARequestBodyOfTheLimitGoesToTheCacheAndOneByteShorterTravelsInline)
{
    collectEvents();
    Bytes large = bodyOfSize(ZTMaximumBodySize);
    Bytes small = bodyOfSize(ZTMaximumBodySize - 1);

    recorder_->recordRequestWillBeSentWithRequestID("large", postRequest(large), std::nullopt);
    recorder_->recordRequestWillBeSentWithRequestID("small", postRequest(small), std::nullopt);

    auto recorded = events();
    ASSERT_EQ(recorded.size(), 2u);
    Value cached = wireOf<ZTHTTPRequestEvent>(recorded[0]);
    EXPECT_TRUE(cached["request"]["body"].isNull());
    EXPECT_EQ(cached["request"]["size"].uint64(), 0u);
    EXPECT_EQ(cached["large_body"], Value(true));
    EXPECT_TRUE(recorder_->dataForRequestWithID("large") == large);
    waitForWrites();
    EXPECT_TRUE(fileCache_->dataForKey("request_large") == large);
    EXPECT_TRUE(std::filesystem::exists(fileCache_->cacheURL()->path() + "/" + md5("request_large")));
    Value inlined = wireOf<ZTHTTPRequestEvent>(recorded[1]);
    EXPECT_TRUE(inlined["request"]["body"] == Value(small));
    EXPECT_EQ(inlined["request"]["size"].uint64(), ZTMaximumBodySize - 1);
    EXPECT_EQ(inlined["large_body"], Value(false));
    zt::test::LogCapture logs;
    EXPECT_EQ(recorder_->dataForRequestWithID("small"), std::nullopt);
    EXPECT_EQ(recorder_->dataForResponseWithID("large"), std::nullopt);
}

TEST_F(HTTPRecorderTest, AResponseBodyTravelsInlineGoesToTheCacheOrIsLeftOutByItsSizeAndMIMEType)
{
    struct Case {
        std::optional<std::string> contentType;
        size_t bodySize;
        enum { Inline, Nil, Empty } body;
        uint64_t size;
        bool largeBody;
    };
    const size_t large = ZTMaximumBodySize;
    const Case cases[] = {
        {"text/plain", large - 1, Case::Inline, large - 1, false},
        {"text/plain", large, Case::Nil, 0, true},
        {"application/json; charset=utf-8", large, Case::Nil, 0, true},
        {std::nullopt, large, Case::Nil, 0, true},
        {"video/mp4", large, Case::Empty, 0, false},
        {"AUDIO/mpeg", large, Case::Empty, 0, false},
        {"image/png", 10, Case::Nil, 10, false},
        {"image/png", large, Case::Nil, 0, false},
        {"Image/PNG", 10, Case::Inline, 10, false},
        {"Image/PNG", large, Case::Empty, 0, false},
    };
    collectEvents();
    int index = 0;
    for (const Case& c : cases) {
        std::string id = "response-" + std::to_string(index++);
        SCOPED_TRACE(id + " " + c.contentType.value_or("(none)") + " " + std::to_string(c.bodySize));
        Bytes body = bodyOfSize(c.bodySize);

        Value wire = responseWireOf(id, okResponse(c.contentType), body);

        if (c.body == Case::Inline)
            EXPECT_TRUE(wire["response"]["body"] == Value(body));
        else if (c.body == Case::Nil)
            EXPECT_TRUE(wire["response"]["body"].isNull());
        else
            EXPECT_EQ(wire["response"]["body"], Value(Bytes{}));
        EXPECT_EQ(wire["response"]["size"].uint64(), c.size);
        EXPECT_EQ(wire["large_body"], Value(c.largeBody));
        zt::test::LogCapture logs;
        EXPECT_TRUE(recorder_->dataForResponseWithID(id) == (c.largeBody ? std::optional(body) : std::nullopt));
    }
}

TEST_F(HTTPRecorderTest, AResponseRecordedBeforeItsRequestWaitsAndFollowsRightAfterTheRequestEvent)
{
    collectEvents();
    recorder_->recordResponseReceivedWithRequestID("early", okResponse());
    recorder_->recordLoadingFinishedWithRequestID("early", bytesOf("body"));
    recorder_->recordLoadingFailedWithRequestID("unknown", zentari::platform::Error("NSURLErrorDomain", -999, "cancelled"));
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(storage_->count(), 2u);

    recorder_->recordRequestWillBeSentWithRequestID("early", postRequest(std::nullopt), std::nullopt);
    recorder_->recordRequestWillBeSentWithRequestID("unknown", postRequest(std::nullopt), std::nullopt);

    auto recorded = events();
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(wireOf<ZTHTTPRequestEvent>(recorded[0])["request"]["uid"], Value("early"));
    Value early = wireOf<ZTHTTPResponseEvent>(recorded[1]);
    EXPECT_EQ(early["response"]["requestUid"], Value("early"));
    EXPECT_EQ(early["response"]["tookMs"].float64(), 0.0);
    EXPECT_EQ(*early["response"]["body"].data(), bytesOf("body"));
    EXPECT_EQ(wireOf<ZTHTTPRequestEvent>(recorded[2])["request"]["uid"], Value("unknown"));
    Value failed = wireOf<ZTHTTPResponseEvent>(recorded[3]);
    EXPECT_EQ(failed["response"]["tookMs"].float64(), -1.0);
    EXPECT_EQ(failed["response"]["error"], Value("cancelled"));
    EXPECT_EQ(failed["response"]["code"].uint64(), 0u);
    EXPECT_EQ(failed["response"]["size"].uint64(), 0u);
    EXPECT_TRUE(failed["response"]["body"].isNull());
    EXPECT_EQ(storage_->count(), 0u);
}

TEST_F(HTTPRecorderTest, AFailureIgnoresTheStoredResponseAndCarriesTheMetrics)
{
    collectEvents();
    recorder_->recordRequestWillBeSentWithRequestID("A", postRequest(std::nullopt), std::nullopt);
    recorder_->recordResponseReceivedWithRequestID("A", okResponse());
    recorder_->recordMetrics(metricsWithBodyBytes(80, 0), "A");
    advanceMilliseconds(40);
    recorder_->recordLoadingFailedWithRequestID("A", zentari::platform::Error("NSURLErrorDomain", -1005, "connection lost"));

    auto recorded = events();
    ASSERT_EQ(recorded.size(), 2u);
    Value failed = wireOf<ZTHTTPResponseEvent>(recorded[1]);
    EXPECT_EQ(failed["response"]["code"].uint64(), 0u);
    EXPECT_EQ(failed["response"]["headers"], Value(zentari::platform::Map{}));
    EXPECT_EQ(failed["response"]["error"], Value("connection lost"));
    EXPECT_EQ(failed["response"]["tookMs"].float64(), 40.0);
    EXPECT_EQ(failed["response"]["size"].uint64(), 80u);
    EXPECT_EQ(failed["large_body"], Value(false));
}

// The write runs on the cache's queue, after the event went out announcing the body: the service
// asking for it then learns it failed, and why, instead of getting nothing.
TEST_F(HTTPRecorderTest, ABodyWhoseWriteFailsIsLoggedAndAnsweredAsAFailure)
{
    collectEvents();
    std::filesystem::remove_all(fileCache_->cacheURL()->path());
    zt::test::LogCapture logs;

    recorder_->recordRequestWillBeSentWithRequestID("A", postRequest(bodyOfSize(ZTMaximumBodySize)), std::nullopt);
    waitForWrites();

    auto warnings = logs.entriesWithMessage("Failed to cache data");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 8u);
    EXPECT_EQ(warnings[0].tag, "HTTP-MONITOR");
    EXPECT_TRUE(warnings[0].extra["ERROR"].isMap());
    auto recorded = events();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(wireOf<ZTHTTPRequestEvent>(recorded[0])["large_body"], Value(true));
    zentari::platform::Error error;
    EXPECT_EQ(recorder_->dataWithID("A", ZTHTTPTypeRequest, UINT64_MAX, &error), std::nullopt);
    EXPECT_EQ(error.domain(), ZTHTTPCache::kErrorDomain);
    EXPECT_EQ(error.code(), ZTHTTPCache::kBodyNotWrittenErrorCode);
    EXPECT_EQ(recorder_->httpCache()->totalSize(), 0u);
    EXPECT_EQ(recorder_->httpCache()->memorySize(), 0u);
}

// Known before the event is made: the body is not announced, it travels as empty data.
TEST_F(HTTPRecorderTest, ABodyIsSentEmptyWhenTheCacheHasNoFolder)
{
    zt::test::TempDir parent;
    std::string notAFolder = parent.path() + "/file";
    std::fclose(std::fopen(notAFolder.c_str(), "w"));
    StandardFolders::setOverride(StandardFolders::Kind::Caches, notAFolder);
    auto folderless = std::make_shared<ZTHTTPCache>(std::make_shared<ZTFileCache>());
    ASSERT_FALSE(folderless->cache()->cacheURL());
    ZTHTTPRecorder recorder(buffer_, folderless, storage_);
    collectEvents();
    zt::test::LogCapture logs;

    recorder.recordRequestWillBeSentWithRequestID("A", postRequest(bodyOfSize(ZTMaximumBodySize)), std::nullopt);

    auto warnings = logs.entriesWithMessage("Failed to cache data");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 8u);
    EXPECT_EQ(warnings[0].tag, "HTTP-MONITOR");
    auto recorded = events();
    ASSERT_EQ(recorded.size(), 1u);
    Value request = wireOf<ZTHTTPRequestEvent>(recorded[0]);
    EXPECT_EQ(request["request"]["body"], Value(Bytes{}));
    EXPECT_EQ(request["request"]["size"].uint64(), 0u);
    EXPECT_EQ(request["large_body"], Value(false));
}

// Events held while no monitor takes them are bounded: a large body whose event the buffer drops
// could never be asked for, so it must not stay in the cache.
TEST_F(HTTPRecorderTest, ABodyWhoseEventTheBufferDropsIsDeletedFromTheCache)
{
    recorder_->recordRequestWillBeSentWithRequestID("large", postRequest(bodyOfSize(ZTMaximumBodySize)), std::nullopt);
    ASSERT_EQ(recorder_->httpCache()->totalSize(), ZTMaximumBodySize);
    for (size_t i = 0; i < ZTEventsBuffer::kMaximumHeldEvents; ++i)
        recorder_->recordRequestWillBeSentWithRequestID("small-" + std::to_string(i), postRequest(std::nullopt), std::nullopt);

    EXPECT_EQ(buffer_->heldCount(), ZTEventsBuffer::kMaximumHeldEvents);
    EXPECT_EQ(recorder_->httpCache()->totalSize(), 0u);
    EXPECT_EQ(recorder_->dataForRequestWithID("large"), std::nullopt);
    waitForWrites();
    EXPECT_FALSE(fileCache_->sizeForKey("request_large"));
}

TEST_F(HTTPRecorderTest, StopEmptiesTheBodyCacheAndLaterEventsWaitInTheBuffer)
{
    collectEvents();
    Bytes large = bodyOfSize(ZTMaximumBodySize + 10);
    recorder_->recordRequestWillBeSentWithRequestID("A", postRequest(large), std::nullopt);
    recorder_->recordLoadingFinishedWithRequestID("A", large);
    ASSERT_TRUE(recorder_->dataForRequestWithID("A") == large);
    ASSERT_TRUE(recorder_->dataForResponseWithID("A") == large);

    recorder_->stop();
    recorder_->recordRequestWillBeSentWithRequestID("B", postRequest(std::nullopt), std::nullopt);
    waitForWrites();

    zt::test::LogCapture logs;
    EXPECT_EQ(recorder_->dataForRequestWithID("A"), std::nullopt);
    EXPECT_EQ(recorder_->dataForResponseWithID("A"), std::nullopt);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(fileCache_->cacheURL()->path()))
        left.push_back(entry.path().filename().string());
    // Only the folder's lock file stays.
    EXPECT_EQ(left, std::vector<std::string>{ZTPrivateFolder::kLockFileName});
    EXPECT_EQ(events().size(), 2u);
    EXPECT_EQ(buffer_->heldCount(), 1u);
}

TEST_F(HTTPRecorderTest, RecordsFromSeveralThreadsGiveEachIdItsRequestThenItsResponseAndLeaveNoEntry)
{
    constexpr int kExchanges = 400;
    constexpr int kThreadsPerSide = 3;
    collectEvents();
    auto idOf = [](int exchange) { return "id-" + std::to_string(exchange); };

    // Requests and answers of the same exchanges race from different threads, as the observer's
    // queue and the completion wrappers do.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreadsPerSide; ++t) {
        threads.emplace_back([&, t] {
            for (int exchange = t; exchange < kExchanges; exchange += kThreadsPerSide)
                recorder_->recordRequestWillBeSentWithRequestID(idOf(exchange), postRequest(bytesOf("q")), std::nullopt);
        });
        threads.emplace_back([&, t] {
            for (int exchange = t; exchange < kExchanges; exchange += kThreadsPerSide) {
                recorder_->recordResponseReceivedWithRequestID(idOf(exchange), okResponse());
                recorder_->recordMetrics(metricsWithBodyBytes(10, 1), idOf(exchange));
                recorder_->recordLoadingFinishedWithRequestID(idOf(exchange), bytesOf("r"));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    std::map<std::string, std::vector<std::string>> sequence;
    for (const auto& event : events()) {
        if (const auto* request = dynamic_cast<const ZTHTTPRequestEvent*>(event.get()))
            sequence[*request->requestInfo()->uuid()].push_back("request");
        else if (const auto* response = dynamic_cast<const ZTHTTPResponseEvent*>(event.get()))
            sequence[*response->responseInfo()->requestUuid()].push_back("response");
    }
    ASSERT_EQ(sequence.size(), size_t(kExchanges));
    for (const auto& [id, kinds] : sequence)
        EXPECT_EQ(kinds, (std::vector<std::string>{"request", "response"})) << id;
    EXPECT_EQ(storage_->count(), 0u);
}

TEST(ZTHTTPRequestsStorage, EntriesThatAreNeverAnsweredGiveWayOldestFirst)
{
    ZTHTTPRequestsStorage storage(std::make_shared<ZTTimestampProvider>());
    for (size_t i = 0; i <= ZTHTTPRequestsStorage::kMaximumEntries; ++i)
        storage.addResponse(okResponse(), "orphan-" + std::to_string(i));

    EXPECT_EQ(storage.count(), ZTHTTPRequestsStorage::kMaximumEntries);
    EXPECT_EQ(storage.responseForID("orphan-0"), std::nullopt);
    EXPECT_NE(storage.responseForID("orphan-1"), std::nullopt);
    EXPECT_EQ(storage.durationForRequestWithID("orphan-0"), -1.0);
    EXPECT_EQ(storage.durationForRequestWithID("orphan-1"), 0.0);
}

}  // namespace

TEST(ZTHTTPCache, KeptBodiesStayWithinTheTotalTheOldestGivingWay)
{
    zt::test::TempDir caches;
    StandardFolders::setOverride(StandardFolders::Kind::Caches, caches.path());
    const uint64_t total = 3 * ZTMaximumBodySize;
    auto kept = std::make_shared<ZTHTTPCache>(std::make_shared<ZTFileCache>(), total);
    ZTHTTPCache& cache = *kept;
    Bytes body = bodyOfSize(ZTMaximumBodySize);

    for (const char* id : {"1", "2", "3"})
        ASSERT_TRUE(cache.cacheData(body, ZTHTTPCache::cacheKeyForUUID(id, ZTHTTPTypeRequest)));
    EXPECT_EQ(cache.totalSize(), total);
    // A new body pushes out the oldest; saving one again makes it the newest.
    ASSERT_TRUE(cache.cacheData(body, ZTHTTPCache::cacheKeyForUUID("1", ZTHTTPTypeRequest)));
    ASSERT_TRUE(cache.cacheData(body, ZTHTTPCache::cacheKeyForUUID("4", ZTHTTPTypeRequest)));
    EXPECT_EQ(cache.totalSize(), total);
    EXPECT_EQ(cache.dataForRequestWithUUID("2"), std::nullopt);
    for (const char* id : {"1", "3", "4"})
        EXPECT_EQ(cache.dataForRequestWithUUID(id), body) << id;
    // A body larger than the whole cache is not kept and pushes nothing out.
    EXPECT_FALSE(cache.cacheData(bodyOfSize(total + 1), ZTHTTPCache::cacheKeyForUUID("5", ZTHTTPTypeRequest)));
    EXPECT_EQ(cache.totalSize(), total);

    cache.removeDataWithUUID("3", ZTHTTPTypeRequest);
    EXPECT_EQ(cache.totalSize(), 2 * ZTMaximumBodySize);
    EXPECT_EQ(cache.dataForRequestWithUUID("3"), std::nullopt);
    cache.clean();
    EXPECT_EQ(cache.totalSize(), 0u);
    EXPECT_EQ(cache.dataForRequestWithUUID("1"), std::nullopt);
    StandardFolders::setOverride(StandardFolders::Kind::Caches, "");
}

// The saver is a host thread: it must never wait for the disk, and a read must not depend on
// whether the write is done yet.
TEST(ZTHTTPCache, ABodyIsReadFromMemoryUntilItIsWrittenAndFromItsFileAfter)
{
    zt::test::TempDir caches;
    StandardFolders::setOverride(StandardFolders::Kind::Caches, caches.path());
    auto queue = zentari::platform::DispatchQueue::serial("test.HTTP.bodyCache");
    auto fileCache = std::make_shared<ZTFileCache>();
    auto cache = std::make_shared<ZTHTTPCache>(fileCache, ZTHTTPCache::kMaximumTotalSize, queue);
    Bytes body = bodyOfSize(ZTMaximumBodySize);
    HttpRequest request = postRequest(body);
    std::string key = ZTHTTPCache::cacheKeyForUUID("A", ZTHTTPTypeRequest);
    zt::test::Gate queueMayGoOn;
    queue->async([&] { queueMayGoOn.wait(); });

    ASSERT_TRUE(cache->cacheRequest(request, "A"));
    EXPECT_FALSE(fileCache->sizeForKey(key));
    // Kept without a copy: the cache holds the request's own buffer until the write.
    EXPECT_EQ(request.body->shared().use_count(), 2);
    EXPECT_EQ(cache->dataForRequestWithUUID("A"), body);
    EXPECT_EQ(cache->totalSize(), body.size());
    EXPECT_EQ(cache->memorySize(), body.size());
    queueMayGoOn.open();
    queue->sync([] {});
    EXPECT_EQ(cache->memorySize(), 0u);
    EXPECT_EQ(request.body->shared().use_count(), 1);

    EXPECT_EQ(fileCache->dataForKey(key), body);
    // Once written, the memory copy is gone: what is read is the file.
    Bytes onDisk = bytesOf("changed on disk");
    ASSERT_TRUE(fileCache->save(onDisk, key));
    EXPECT_EQ(cache->dataForRequestWithUUID("A"), onDisk);
    EXPECT_EQ(cache->totalSize(), body.size());
    StandardFolders::setOverride(StandardFolders::Kind::Caches, "");
}

// Forgetting, the oldest giving way and cleaning all happen in the table at once; the files follow
// on the queue in the same order, so a write still waiting there never brings a file back.
TEST(ZTHTTPCache, BodiesForgottenBeforeTheirWriteLeaveNoFile)
{
    zt::test::TempDir caches;
    StandardFolders::setOverride(StandardFolders::Kind::Caches, caches.path());
    auto queue = zentari::platform::DispatchQueue::serial("test.HTTP.bodyCache");
    auto fileCache = std::make_shared<ZTFileCache>();
    auto cache = std::make_shared<ZTHTTPCache>(fileCache, 2 * ZTMaximumBodySize, queue);
    Bytes body = bodyOfSize(ZTMaximumBodySize);
    auto keyOf = [](const char* id) { return ZTHTTPCache::cacheKeyForUUID(id, ZTHTTPTypeRequest); };
    zt::test::Gate queueMayGoOn;
    queue->async([&] { queueMayGoOn.wait(); });

    ASSERT_TRUE(cache->cacheData(body, keyOf("removed")));
    cache->removeDataWithUUID("removed", ZTHTTPTypeRequest);
    for (const char* id : {"oldest", "kept", "newest"})
        ASSERT_TRUE(cache->cacheData(body, keyOf(id)));
    EXPECT_EQ(cache->totalSize(), 2 * body.size());
    queueMayGoOn.open();
    queue->sync([] {});

    for (const char* id : {"removed", "oldest"})
        EXPECT_FALSE(fileCache->sizeForKey(keyOf(id))) << id;
    for (const char* id : {"kept", "newest"})
        EXPECT_EQ(fileCache->sizeForKey(keyOf(id)), body.size()) << id;

    zt::test::Gate queueMayGoOnAgain;
    queue->async([&] { queueMayGoOnAgain.wait(); });
    ASSERT_TRUE(cache->cacheData(body, keyOf("after")));
    cache->clean();
    EXPECT_EQ(cache->dataForRequestWithUUID("kept"), std::nullopt);
    queueMayGoOnAgain.open();
    queue->sync([] {});
    for (const char* id : {"kept", "newest", "after"})
        EXPECT_FALSE(fileCache->sizeForKey(keyOf(id))) << id;
    StandardFolders::setOverride(StandardFolders::Kind::Caches, "");
}

// A stalled disk must not let the file changes waiting on the queue grow without end: past the
// limit a new body is refused (its event carries it as empty data, like any body that cannot be
// kept), and bodies are taken again once the queue has caught up.
TEST(ZTHTTPCache, NewBodiesAreRefusedWhileTooManyFileChangesWaitAndTakenAgainAfter)
{
    zt::test::TempDir caches;
    StandardFolders::setOverride(StandardFolders::Kind::Caches, caches.path());
    auto queue = zentari::platform::DispatchQueue::serial("test.HTTP.bodyCache");
    auto fileCache = std::make_shared<ZTFileCache>();
    auto cache = std::make_shared<ZTHTTPCache>(fileCache, 2 * ZTMaximumBodySize, queue);
    auto body = std::make_shared<const Bytes>(bodyOfSize(ZTMaximumBodySize));
    auto keyOf = [](size_t id) { return ZTHTTPCache::cacheKeyForUUID(std::to_string(id), ZTHTTPTypeRequest); };
    zt::test::Gate diskMayGoOn;
    queue->async([&] { diskMayGoOn.wait(); });
    zt::test::LogCapture logs;

    size_t accepted = 0;
    while (accepted <= ZTHTTPCache::kMaximumQueuedChanges && cache->cacheData(body, keyOf(accepted)))
        ++accepted;

    // Each body past the first two also queues the deletion of the one it pushed out.
    EXPECT_GT(accepted, 2u);
    EXPECT_LT(accepted, ZTHTTPCache::kMaximumQueuedChanges);
    auto warnings = logs.entriesWithMessage("Failed to cache data");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].extra["ERROR"]["code"], Value(ZTHTTPCache::kWritesBehindErrorCode));
    EXPECT_EQ(cache->dataForRequestWithUUID(std::to_string(accepted)), std::nullopt);
    diskMayGoOn.open();
    queue->sync([] {});
    EXPECT_TRUE(cache->cacheData(body, keyOf(accepted)));
    EXPECT_EQ(cache->dataForRequestWithUUID(std::to_string(accepted)), *body);
    // Its write is done before its folder goes, and before the process may exit.
    queue->sync([] {});
    StandardFolders::setOverride(StandardFolders::Kind::Caches, "");
}
