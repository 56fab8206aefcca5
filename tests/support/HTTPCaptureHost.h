#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PublicAPI/Zentari/ZTFacade.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/support/FakeDispatcher.h"
#include <mutex>
#include "tests/support/FakeHttpService.h"
#include "tests/support/TempDir.h"
#include "tests/support/WireFrameDecoder.h"

namespace zt::test {

// The caches folder for the whole test process: the process's HTTP recorder makes its body cache
// once, in the caches folder of that moment, and keeps it to the end.
const TempDir& processCaches();

// A host whose facade runs the HTTP monitor alone, its session open on a fake service: the
// dispatcher records every frame the host sends and sends it requests. The host's own HTTP calls go
// to the same server as the session API (127.0.0.1, so no private host name hides the SDK's own
// call), answered by the host responder.
class HTTPCaptureHost {
public:
    HTTPCaptureHost();
    ~HTTPCaptureHost();
    HTTPCaptureHost(const HTTPCaptureHost&) = delete;
    HTTPCaptureHost& operator=(const HTTPCaptureHost&) = delete;

    // Returns once the socket is open; false when it never opened.
    bool run();
    // Answers the host's calls, those that are not calls of the session API.
    void setHostResponder(FakeHttpService::Responder responder);
    std::string hostURL(const std::string& path) const { return http_.baseUrl() + path; }

    // The payloads of the events with this message id that the batches carried so far.
    std::vector<zentari::platform::Value> events(const std::string& messageId) const;
    // The same once at least `count` came, the gateway's batches flushed meanwhile.
    std::vector<zentari::platform::Value> waitForEvents(const std::string& messageId, size_t count);
    // Sends the request and returns the body of its one answer; nullopt when none came.
    std::optional<zentari::platform::Value> ask(const std::string& name, const zentari::platform::Map& data);

    // Has the host make one exchange per body size around the body limit (post: a POST of `sent` to
    // `url`, which is answered with a body of the same size, returning once the host has the answer)
    // and checks what the service received: each side's body inline below the limit, announced and
    // given through get-body (answered by the monitor, through the gateway) from the limit on, and
    // no exchange but these (the SDK's own session call never shows). Call after run().
    using Post = std::function<void(const std::string& url, const zentari::platform::Bytes& sent)>;
    void expectBodiesAroundTheLimit(const Post& post);

    // Read from the frames the dispatcher recorded, for any host on a FakeDispatcher.
    static std::vector<zentari::platform::Value> eventPayloads(const FakeDispatcher& dispatcher, const std::string& messageId);
    static std::vector<WireFrameDecoder::Frame> answerFrames(const FakeDispatcher& dispatcher, int64_t number);

private:
    // The "request" and "response" maps and "large_body" flags of one captured exchange.
    struct Exchange {
        zentari::platform::Value requestEvent;
        zentari::platform::Value responseEvent;
    };
    // The exchange whose request went to the URL, once its response event came too.
    std::optional<Exchange> waitForExchange(const std::string& url);
    void expectBodies(const Exchange& exchange, const zentari::platform::Bytes& sent, const zentari::platform::Bytes& answered);
    // Answers "/exchange?size=N" with a pattern body of N bytes (FakeHttpAnswer::withPatternBody).
    static FakeHttpAnswer answerOfRequestedSize(const FakeHttpRequest& request);
    // Byte i is FakeHttpAnswer::patternByte(i + shift): a body answered for one sent shows.
    static zentari::platform::Bytes patternBody(size_t size, size_t shift = 0);
    // Waits for the condition, the gateway's batches flushed meanwhile; false when it never held.
    bool waitFlushing(const std::function<bool()>& condition);

    TempDir storage_;
    FakeDispatcher dispatcher_;
    FakeHttpService http_;
    std::mutex responderMutex_;
    FakeHttpService::Responder hostResponder_;
    std::shared_ptr<zentari::platform::ManualDispatchClock> flushClock_ = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<ZTFacade> facade_;
    int64_t nextRequestNumber_ = 1;
};

}  // namespace zt::test
