/*
 * Holds an engine's thread inside a response callback, piles commands for one transfer on it, and
 * checks that they shrink to a single pending entry yet still take effect in the order asked. Two
 * gates in the stream carry the handshake: the test waits for the first, issues its rounds, counts
 * what is pending, then opens the second. The result comes back through a completion that stores
 * it under a mutex and opens a third gate, and the test reads the outcome after that.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/http/HttpEngine.h"
#include "platform/http/HttpTransferStream.h"
#include "platform/http/URLError.h"
#include "tests/support/Gate.h"
#include "tests/support/TestHttpServer.h"

using zentari::platform::HttpClientOptions;
using zentari::platform::HttpEngine;
using zentari::platform::HttpRequest;
using zentari::platform::HttpResponse;
using zentari::platform::HttpResult;
using zentari::platform::HttpTransferStream;
using zentari::platform::URLError;
using zt::test::Gate;
using zt::test::TestHttpServer;

namespace {

// Holds the engine thread inside the head callback until the test lets it go, so that commands
// asked meanwhile wait for the engine's next turn.
class HeadHoldingStream : public HttpTransferStream {
public:
    void response(const HttpResponse&) override
    {
        // Opening comes before blocking: the test waits for this gate before it goes on to open
        // the other, so the reverse order would leave both threads waiting.
        headArrived.open();
        release.wait();
    }
    bool body(const uint8_t*, size_t size) override
    {
        std::lock_guard lock(mutex_);
        bodyBytes_ += size;
        return true;
    }
    size_t bodyBytes()
    {
        std::lock_guard lock(mutex_);
        return bodyBytes_;
    }

    Gate headArrived;
    Gate release;

private:
    std::mutex mutex_;
    size_t bodyBytes_ = 0;
};

struct Outcome {
    // The inner block drops the lock before the gate opens, so a woken test thread does not find
    // the mutex still held here.
    void finish(HttpResult result)
    {
        {
            std::lock_guard lock(mutex);
            this->result = std::move(result);
        }
        finished.open();
    }
    std::mutex mutex;
    std::optional<HttpResult> result;
    Gate finished;
};

}  // namespace

TEST(HttpEngine, CommandsAskedWhileTheEngineIsBusyWaitAsOneEntryPerTransferAndEndAsTheyWereAsked)
{
    constexpr int kRounds = 10000;
    constexpr size_t kBodySize = size_t(8) << 20;
    struct Case {
        const char* name;
        std::string path;
        std::function<void(HttpEngine&, uint64_t, int)> round;
        std::optional<int64_t> errorCode;
    };
    const Case cases[] = {
        {"suspended and resumed, resumed last", "/bytes/" + std::to_string(kBodySize),
            [](HttpEngine& engine, uint64_t id, int) {
                engine.suspend(id);
                engine.continueReceiving(id);
                engine.resume(id);
            },
            std::nullopt},
        // The server sends the head and then nothing, so only the cancel can end the transfer.
        {"cancelled among them", "/stall?after=0&length=100",
            [](HttpEngine& engine, uint64_t id, int round) {
                engine.suspend(id);
                // With 10000 rounds this is round 5000, leaving 4999 rounds after it. The cancel
                // also sits between a suspend and a resume, so none of the later commands may undo
                // it.
                if (round == kRounds / 2)
                    engine.cancel(id);
                engine.resume(id);
            },
            URLError::Cancelled},
    };
    TestHttpServer server;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        HttpEngine engine{HttpClientOptions{}};
        auto stream = std::make_shared<HeadHoldingStream>();
        Outcome outcome;
        HttpRequest request;
        request.url = server.url(test.path);
        uint64_t id = engine.newTransferId();
        engine.submit(id, request, [&outcome](HttpResult result) { outcome.finish(std::move(result)); }, stream);
        ASSERT_TRUE(stream->headArrived.wait());

        for (int round = 0; round < kRounds; ++round)
            test.round(engine, id, round);
        // The first case has made 30000 calls by now and the second 20001, all for one transfer
        // id. The count has to be read before the release gate opens, while the engine thread
        // cannot yet take the entry.
        EXPECT_EQ(engine.pendingCommandCount(), 1u);

        stream->release.open();
        ASSERT_TRUE(outcome.finished.wait());
        std::lock_guard lock(outcome.mutex);
        if (test.errorCode) {
            ASSERT_TRUE(outcome.result->error.has_value());
            EXPECT_EQ(outcome.result->error->code(), *test.errorCode);
        } else {
            ASSERT_FALSE(outcome.result->error.has_value()) << outcome.result->error->description();
            EXPECT_EQ(outcome.result->response->statusCode, 200);
            EXPECT_EQ(stream->bodyBytes(), kBodySize);
        }
    }
}
