/*
 * Joins an HTTP session API and a socket dispatcher into one fake service that a host can run a
 * session against. Starting a session over HTTP stores a new token, and the dispatcher's upgrade
 * check compares the socket's target with it. A watcher thread then follows the dispatcher's
 * records, sends the environment request when a socket opens, decodes binary frames and sets the
 * atomic flags that missing() reads. The token, the callbacks and the output each have their own
 * mutex, because the server threads, the watcher and the caller all use them.
 */
#include "tests/support/FakeService.h"

#include <msgpack.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/values/Map.h"

namespace zt::test {

namespace {

constexpr std::string_view kEnvironmentRequest = "environment.get-env-info";
constexpr std::string_view kEnvironmentEvent = "environment.env-info-updated";
constexpr int64_t kRequestType = 20;
constexpr int64_t kResponseType = 30;
// onFrame() treats this type and the one above alike, as answers to a request.
constexpr int64_t kSystemResponseType = 31;
constexpr int64_t kBatchType = 50;

// 16 random bytes become 32 lower-case hex digits, a byte of 10 giving "0a". Hex needs no
// escaping, so the token goes unchanged into both the JSON answer and the socket's query.
std::string randomToken()
{
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    std::string token;
    char hex[3];
    for (unsigned char byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        token += hex;
    }
    return token;
}

// MessagePack puts the length before the bytes, so the text needs no terminator.
void packString(msgpack_packer& packer, std::string_view text)
{
    msgpack_pack_str(&packer, text.size());
    msgpack_pack_str_body(&packer, text.data(), text.size());
}

// The body of a request without arguments, packed by msgpack-c, not by the SDK's writer.
std::vector<char> requestBody(std::string_view name, uint64_t number)
{
    msgpack_sbuffer buffer;
    msgpack_sbuffer_init(&buffer);
    msgpack_packer packer;
    msgpack_packer_init(&packer, &buffer, msgpack_sbuffer_write);
    // The number given to pack_map must match the pairs packed after it: two here, three in the
    // payload. A pair added to either needs its count raised too.
    msgpack_pack_map(&packer, 2);
    packString(packer, "id");
    packString(packer, name);
    packString(packer, "payload");
    msgpack_pack_map(&packer, 3);
    packString(packer, "id");
    msgpack_pack_uint64(&packer, number);
    packString(packer, "data");
    msgpack_pack_map(&packer, 0);
    packString(packer, "hash");
    packString(packer, "");
    // Copied out before the destroy call frees the buffer.
    std::vector<char> body(buffer.data, buffer.data + buffer.size);
    msgpack_sbuffer_destroy(&buffer);
    return body;
}

// A request frame with an uncompressed body and no channel.
zentari::platform::Bytes requestFrame(std::string_view name, uint64_t number)
{
    std::vector<char> body = requestBody(name, number);
    msgpack_sbuffer buffer;
    msgpack_sbuffer_init(&buffer);
    msgpack_packer packer;
    msgpack_packer_init(&packer, &buffer, msgpack_sbuffer_write);
    // The frame is five values in a row with no array around them, so their order alone tells them
    // apart. The body's size appears twice, once as a value of its own and once in the header of
    // the binary value.
    msgpack_pack_int64(&packer, kRequestType);
    msgpack_pack_array(&packer, 0);
    msgpack_pack_int64(&packer, 0);
    msgpack_pack_uint64(&packer, body.size());
    msgpack_pack_bin(&packer, body.size());
    msgpack_pack_bin_body(&packer, body.data(), body.size());
    zentari::platform::Bytes frame(buffer.data, buffer.data + buffer.size);
    msgpack_sbuffer_destroy(&buffer);
    return frame;
}

// Gives "none" both for a value that is not a map and for an empty map.
std::string keysOf(const zentari::platform::Value& value)
{
    std::string keys;
    if (const zentari::platform::Map* map = value.map())
        for (const auto& [key, ignored] : *map)
            keys += (keys.empty() ? "" : ", ") + key.description();
    return keys.empty() ? "none" : keys;
}

std::string pathOf(const std::string& target)
{
    // Without a '?' find() returns npos, and substr() then yields the whole target.
    return target.substr(0, target.find('?'));
}

bool isMetadataPath(const std::string& path)
{
    constexpr std::string_view prefix = "/sessions/", suffix = "/metadata";
    // Must be longer than both parts together, 10 + 9 = 19 characters, so there is at least one
    // character between them: "/sessions//metadata" has exactly 19 and does not match.
    return path.size() > prefix.size() + suffix.size() && path.rfind(prefix, 0) == 0 &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The connection token is a secret of the session: lines name its place, not its value.
std::string printablePath(const std::string& path)
{
    return isMetadataPath(path) ? "/sessions/<token>/metadata" : path;
}

}  // namespace

FakeService::FakeService(Options options)
    : options_(std::move(options)), http_(FakeHttpService::Options{options_.tls, options_.port})
{
    if (options_.tls)
        dispatcher_ = std::make_unique<FakeDispatcher>(
            FakeDispatcher::TlsIdentity{options_.tls->certificateChainFile, options_.tls->privateKeyFile});
    else
        dispatcher_ = std::make_unique<FakeDispatcher>();
    // Returns 0 to accept, or the HTTP status to refuse with. Before a session starts the token is
    // empty and every upgrade is refused. The whole target must match, so an extra query parameter
    // is refused too.
    dispatcher_->setUpgradeCheck([this](const FakeDispatcher::UpgradeRequest& upgrade) -> unsigned {
        std::string expected;
        {
            std::lock_guard lock(sessionMutex_);
            expected = connectionToken_;
        }
        bool accepted = !expected.empty() && upgrade.target == "/create?connectionToken=" + expected;
        // pathOf() cuts the query off, which keeps the token out of the line.
        print("socket: upgrade " + pathOf(upgrade.target) + (accepted ? " accepted" : " refused with 403 (not the session's token)"));
        return accepted ? 0 : 403;
    });
    http_.setResponder([this](const FakeHttpRequest& request) { return answer(request); });
    // Started last, since watch() uses dispatcher_ from its first step.
    watcher_ = std::thread([this] { watch(); });
}

// The watcher uses the dispatcher, the decoder and the callbacks, so it is joined before the
// members go. It may take up to about 50 ms to see the flag, plus the work in hand.
FakeService::~FakeService()
{
    stopping_ = true;
    watcher_.join();
}

std::string FakeService::dispatcherAddress() const
{
    return dispatcher_->url(options_.tls ? "localhost" : "127.0.0.1");
}

// With just the socket opened, the text names the missing event and the missing answer, separated
// by ", ".
std::string FakeService::missing() const
{
    std::string text;
    auto add = [&](bool seen, const char* what) {
        if (!seen)
            text += (text.empty() ? "" : ", ") + std::string(what);
    };
    add(socketOpened_, "no socket opened");
    add(environmentEventSeen_, "no environment.env-info-updated event");
    add(responseSeen_, "no answer to environment.get-env-info");
    return text;
}

// The session API's own two calls come first, so a host responder does not see them. Without a
// host responder, other requests keep the 404 set at the top.
FakeHttpAnswer FakeService::answer(const FakeHttpRequest& request)
{
    FakeHttpAnswer reply = FakeHttpAnswer::withBody("{}", 404);
    const std::string path = pathOf(request.target);
    if (request.method == "POST" && path == "/sessions/start") {
        reply = startSession();
    } else if (request.method == "PUT" && isMetadataPath(path)) {
        reply = FakeHttpAnswer::withBody("{}");
    } else if (FakeHttpService::Responder host = hostResponder(); host) {
        reply = host(request);
    }
    // Applies only to a reply without a single header; one that sets other fields but no
    // Content-Type is left as it is.
    if (reply.headers.empty())
        reply.headers.emplace_back("Content-Type", "application/json");
    print("http: " + request.method + " " + printablePath(path) + " (" +
          std::to_string(request.body.size()) + " bytes) -> " + std::to_string(reply.status));
    return reply;
}

// Sessions are numbered from 1. A new start replaces the token, so the previous session's token no
// longer opens a socket.
FakeHttpAnswer FakeService::startSession()
{
    std::string token = randomToken();
    int64_t id;
    {
        std::lock_guard lock(sessionMutex_);
        connectionToken_ = token;
        id = ++sessionId_;
    }
    std::string body = "{\"dispatcherAddress\": \"" + dispatcherAddress() + "\", \"connectionToken\": \"" + token +
                       "\", \"id\": " + std::to_string(id) + ", \"sessionUrl\": \"" + baseUrl() + "/sessions/" +
                       std::to_string(id) + "\"}";
    return FakeHttpAnswer::withBody(std::move(body));
}

void FakeService::setFrameObserver(FrameObserver observer)
{
    std::lock_guard lock(observerMutex_);
    frameObserver_ = std::move(observer);
}

void FakeService::setHostResponder(FakeHttpService::Responder responder)
{
    std::lock_guard lock(observerMutex_);
    hostResponder_ = std::move(responder);
}

// Returns a copy, so the responder runs without the lock and may be replaced meanwhile.
FakeHttpService::Responder FakeService::hostResponder()
{
    std::lock_guard lock(observerMutex_);
    return hostResponder_;
}

// `decoded` points into a local of onFrame(), so an observer that needs the frame later must copy
// it. The observer is called without the lock.
void FakeService::observe(const FakeDispatcher::Frame& frame, const WireFrameDecoder::Frame* decoded)
{
    FrameObserver observer;
    {
        std::lock_guard lock(observerMutex_);
        observer = frameObserver_;
    }
    if (observer)
        observer(frame, decoded);
}

void FakeService::setOutput(Output output)
{
    std::lock_guard lock(outputMutex_);
    output_ = std::move(output);
}

// Holds the lock during the call, which keeps lines from different threads apart. The output must
// therefore not call setOutput() or cause another print() on the same thread, as the mutex is not
// recursive.
void FakeService::print(const std::string& line)
{
    std::lock_guard lock(outputMutex_);
    if (output_)
        output_(line);
}

// Follows what the dispatcher records: a new connection gets the request, each new frame a line.
void FakeService::watch()
{
    // Both counters mark how far the dispatcher's records have been handled, so each connection
    // and each frame is handled once.
    size_t connectionsSeen = 0;
    size_t framesSeen = 0;
    while (!stopping_) {
        // The 50 ms limit bounds the wait even if nothing wakes it when stopping_ is set.
        dispatcher_->waitUntil(
            [&] {
                return stopping_ || dispatcher_->acceptedConnections() > connectionsSeen || dispatcher_->frames().size() > framesSeen;
            },
            std::chrono::milliseconds(50));
        // Connections go first: when a round finds a new socket and new frames, the open line and
        // the request precede the frame lines.
        size_t connections = dispatcher_->acceptedConnections();
        for (; connectionsSeen < connections; ++connectionsSeen)
            onSocketOpened();
        // Works on a copy; frames arriving meanwhile are left for the next round.
        std::vector<FakeDispatcher::Frame> frames = dispatcher_->frames();
        for (; framesSeen < frames.size(); ++framesSeen)
            onFrame(frames[framesSeen]);
    }
}

void FakeService::onSocketOpened()
{
    // Set before the askEnvironment test, so socketOpened() also works when no request is sent.
    socketOpened_ = true;
    print("socket: open");
    if (!options_.askEnvironment)
        return;
    dispatcher_->sendBinary(requestFrame(kEnvironmentRequest, kEnvironmentRequestNumber));
    print("sent: type 20 " + std::string(kEnvironmentRequest) + " (request " + std::to_string(kEnvironmentRequestNumber) + ")");
}

// Pings, closes and text messages return early, so only the remaining frames reach the decoder and
// the observer.
void FakeService::onFrame(const FakeDispatcher::Frame& frame)
{
    if (frame.kind == FakeDispatcher::Frame::Kind::Ping)
        return print("received: ping");
    if (frame.kind == FakeDispatcher::Frame::Kind::Close)
        return print("received: close " + std::to_string(frame.closeCode) + " " + frame.text());
    if (frame.kind == FakeDispatcher::Frame::Kind::Text)
        return print("received: text message of " + std::to_string(frame.payload.size()) + " bytes");
    std::string problem;
    std::optional<WireFrameDecoder::Frame> decoded = decoder_.decode(frame.payload, &problem);
    // Comes before the describeFrames test and the decode check, so the observer gets frames in
    // quiet mode and undecodable ones as well.
    observe(frame, decoded ? &*decoded : nullptr);
    // Quiet mode skips the lines but still updates the flags, so demoComplete() does not depend on
    // describeFrames.
    if (!options_.describeFrames) {
        if (decoded && decoded->type == kBatchType)
            noteEnvironmentEvent(*decoded);
        else if (decoded && (decoded->type == kResponseType || decoded->type == kSystemResponseType))
            noteEnvironmentAnswer(*decoded);
        return;
    }
    if (!decoded)
        return print("received: undecodable frame of " + std::to_string(frame.payload.size()) + " bytes (" + problem + ")");
    if (decoded->type == kBatchType)
        return onBatch(*decoded);
    if (decoded->type == kResponseType || decoded->type == kSystemResponseType)
        return onResponse(*decoded);
    print("received: " + WireFrameDecoder::describe(*decoded));
}

void FakeService::onBatch(const WireFrameDecoder::Frame& frame)
{
    print("received: " + WireFrameDecoder::describe(frame));
    noteEnvironmentEvent(frame);
}

// Takes the events from the first element of the batch's body. One match among them is enough, an
// event whose id is not a string is passed over, and the flag is not cleared again.
void FakeService::noteEnvironmentEvent(const WireFrameDecoder::Frame& frame)
{
    const zentari::platform::Value& events = frame.body.at(0);
    for (size_t i = 0; i < events.count(); ++i)
        if (const std::string* id = events.at(i)["id"].string(); id && *id == kEnvironmentEvent)
            environmentEventSeen_ = true;
}

void FakeService::onResponse(const WireFrameDecoder::Frame& frame)
{
    const zentari::platform::Value& requestId = frame.body["requestId"];
    const zentari::platform::Value& success = frame.body["success"];
    print("received: type " + std::to_string(frame.type) + " response to request " + requestId.description() + ", success " +
          success.description());
    // Answers to requests sent through send() under other numbers get the line above and no more.
    if (requestId.uint64() != kEnvironmentRequestNumber)
        return;
    const zentari::platform::Value& data = frame.body["data"];
    print("answer: success " + success.description() + ", data keys: " + keysOf(data) + "; " +
          std::to_string(data["env_variables"].count()) + " env variables, " + std::to_string(data["cli_arguments"].count()) +
          " arguments");
    noteEnvironmentAnswer(frame);
}

// Needs both the number of the environment request and a success of 1. A failed answer is still
// printed, but missing() goes on listing it.
void FakeService::noteEnvironmentAnswer(const WireFrameDecoder::Frame& frame)
{
    if (frame.body["requestId"].uint64() == kEnvironmentRequestNumber && frame.body["success"].uint64() == 1)
        responseSeen_ = true;
}

}  // namespace zt::test
