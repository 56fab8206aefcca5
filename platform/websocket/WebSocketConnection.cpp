/*
 * Runs one WebSocket connection on Boost.Beast: name lookup, TCP, an optional CONNECT tunnel, TLS
 * and the upgrade, then reading, writing, pings and closing. Public calls may come from other
 * threads and post their work to a strand; the steps run there, so flags with neither lock nor
 * atomic belong to the strand. Outgoing messages cross threads under outgoingMutex_, the ready
 * state and the byte counts as atomics. Every ending goes through finish, which sets finished_ and
 * hands the terminal event to the sink; completions that arrive later see the flag and return.
 */
#include "platform/websocket/WebSocketConnection.h"

#include <linux/sockios.h>
#include <openssl/ssl.h>
#include <sys/ioctl.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <mutex>
#include <type_traits>

#include "platform/websocket/WebSocketError.h"

namespace zentari::platform {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using boost::system::error_code;
using Strand = net::strand<net::io_context::executor_type>;

// A close frame carries at most 123 bytes of reason.
constexpr std::size_t kMaximumCloseReason = 123;
// The read buffer keeps this much capacity after a larger message has gone through it.
constexpr std::size_t kRetainedReadCapacity = std::size_t(1) << 20;
constexpr uint16_t kNoStatusReceived = 1005;

// The one measure for both the buffered and the undelivered count, so what is added for a message
// is also what is taken off. A value that is neither text nor data counts as 0.
std::size_t messageSize(const Value& message)
{
    if (const std::string* text = message.string())
        return text->size();
    const Bytes* data = message.data();
    return data ? data->size() : 0;
}

// Where a ws:// or wss:// URL points, in the forms the wire needs.
struct Target {
    bool secure = false;
    std::string host;
    uint16_t port = 0;
    // host[:port] as the Host field names it, the port left out when it is the scheme's.
    std::string authority;
    // host:port as a CONNECT request names it.
    std::string tunnelName;
    // The request target: the URL's path and query exactly as written.
    std::string resource;
};

// Gives nothing for another scheme, an empty host or a port outside 1 to 65535.
std::optional<Target> parseTarget(const Url& url)
{
    Target target;
    std::string scheme = url.scheme();
    if (scheme != "ws" && scheme != "wss")
        return std::nullopt;
    target.secure = scheme == "wss";
    target.host = url.host();
    if (target.host.empty())
        return std::nullopt;
    uint16_t defaultPort = target.secure ? 443 : 80;
    auto port = url.port();
    // Checked before the narrowing below, which would turn 65616 into 80.
    if (port && (*port <= 0 || *port > 65535))
        return std::nullopt;
    target.port = port ? static_cast<uint16_t>(*port) : defaultPort;
    // A colon in the host marks an IPv6 literal, which needs brackets before a port can follow:
    // "::1" with 8080 becomes "[::1]:8080".
    bool literalV6 = target.host.find(':') != std::string::npos;
    std::string host = literalV6 ? "[" + target.host + "]" : target.host;
    target.tunnelName = host + ":" + std::to_string(target.port);
    target.authority = target.port == defaultPort ? host : target.tunnelName;

    const std::string& text = url.absoluteString();
    auto afterAuthority = text.find_first_of("/?#", text.find("//") + 2);
    std::string resource = afterAuthority == std::string::npos ? "" : text.substr(afterAuthority);
    // Without a '#', find gives npos, and erasing from there would throw; the minimum turns it
    // into an erase of nothing at the end.
    resource.erase(std::min(resource.find('#'), resource.size()));
    if (resource.empty() || resource.front() != '/')
        resource.insert(0, "/");
    target.resource = resource;
    return target;
}

// Whether the name can stand as an HTTP header name: not empty, and free of separators, spaces,
// control characters and bytes beyond ASCII.
bool isToken(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (c <= 0x20 || c >= 0x7f || std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

// Refuses CR and LF among the control characters, so a value cannot end its header line and begin
// another. Tabs and bytes from 0x80 up pass.
bool isFieldValue(const std::string& value)
{
    for (unsigned char c : value)
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return false;
    return true;
}

// The reason cut to what a close frame holds, never inside a UTF-8 sequence.
std::string closeFrameReason(std::string reason)
{
    if (reason.size() <= kMaximumCloseReason)
        return reason;
    std::size_t end = kMaximumCloseReason;
    // reason[end] is the first byte to be cut. While it is a continuation byte, the cut lies
    // inside a character and moves back to its lead byte: a three-byte character at 122 to 124
    // moves the cut from 123 to 122.
    while (end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80)
        --end;
    reason.resize(end);
    return reason;
}

Error engineError(const error_code& ec, const std::string& detail = {})
{
    std::string text = ec.message();
    if (!detail.empty())
        text += " (" + detail + ")";
    return Error(ec.category().name(), ec.value(), text);
}

bool isWebSocketProtocolError(const error_code& ec)
{
    // Any one code stands for its whole category here; the particular codes named do not matter.
    return ec.category() == websocket::make_error_code(websocket::error::closed).category() ||
           ec.category() == http::make_error_code(http::error::bad_version).category();
}

// After the socket opened: the connection broke, unless the peer broke the protocol.
WebSocketError::Code codeAfterOpen(const error_code& ec)
{
    // TCP ended without a TLS shutdown, which counts as a lost connection. It is tested first so
    // that the category test below cannot claim it.
    if (ec == ssl::error::stream_truncated)
        return WebSocketError::kConnectionLost;
    if (ec.category() == net::error::get_ssl_category())
        return WebSocketError::kSecureConnectionFailed;
    if (isWebSocketProtocolError(ec))
        return WebSocketError::kUnknown;
    return WebSocketError::kConnectionLost;
}

// The engine of one connection, with Secure choosing at compile time whether a TLS stream lies
// between WebSocket and TCP. Each pending operation holds a shared reference, so the object lives
// until its last handler has run; it must therefore be owned by a shared_ptr before any call that
// posts.
template <bool Secure>
class BeastConnection final : public WebSocketConnection, public std::enable_shared_from_this<BeastConnection<Secure>> {
    using Transport = std::conditional_t<Secure, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;
    using Stream = websocket::stream<Transport, false>;
    // A plain socket has no TLS context at all: building one loads the TLS library's defaults,
    // which costs more than the rest of opening a local connection.
    struct NoTls {
    };
    using TlsContext = std::conditional_t<Secure, ssl::context, NoTls>;

public:
    BeastConnection(net::io_context& io, Target target, WebSocketOptions options, EventSink sink)
        : target_(std::move(target)),
          options_(std::move(options)),
          sink_(std::move(sink)),
          strand_(net::make_strand(io)),
          tls_(makeTlsContext()),
          resolver_(strand_),
          deadline_(strand_),
          ws_(makeStream())
    {
    }

    void start() override
    {
        if (claimStart())
            post([this] { connect(); });
    }

    // Taken under the queue's lock from any thread, so that a message is either refused here or
    // reported among the unsent ones when the connection ends: none is dropped in between.
    SendResult send(Value message) override
    {
        const std::size_t size = messageSize(message);
        {
            std::lock_guard lock(outgoingMutex_);
            // The state alone is not enough: finish changes it outside this lock, whereas
            // sendingEnded_ is set under it, together with collecting the unsent messages.
            if (sendingEnded_ || state_.load() != WebSocketReadyState::Open)
                return SendResult::NotOpen;
            const std::size_t buffered = buffered_.load();
            // An empty queue takes a message of any size, or one above the limit could never go
            // out. With a limit of 100, 50 bytes on top of 60 are refused, but 150 on top of 0 are
            // taken.
            if (buffered > 0 && buffered + size > options_.maximumBufferedAmount) {
                post([this] { watchForDrain(); });
                return SendResult::Full;
            }
            // Shared, so the strand can keep the message it is writing without holding the lock.
            outgoing_.push_back(std::make_shared<const Value>(std::move(message)));
            buffered_ += size;
        }
        post([this] { writeNextIfIdle(); });
        return SendResult::Queued;
    }

    void messageDelivered(std::size_t bytes) override
    {
        // The subtraction comes before the look at the flag, while pauseReadingWhileBehind sets
        // the flag before it looks at the count again. Whichever runs first, one side notices that
        // reading may go on.
        undelivered_ -= bytes;
        if (readPaused_.load())
            post([this] { resumeReading(); });
    }

    void ping() override
    {
        // Counted on the caller's thread, so the request shows before the strand has got to it.
        ++pingsRequested_;
        post([this] { queuePing(); });
    }

    void close(uint16_t code, std::string reason) override
    {
        // The state changes at once, so a send right after close is refused even though the strand
        // has not seen the close yet.
        beginClosing();
        post([this, code, reason = std::move(reason)]() mutable { closeLocally(code, std::move(reason)); });
    }

    void abandon() override
    {
        // The sink is cleared on the strand, where emit uses it, so finish tears the connection
        // down without reporting anything.
        post([this] {
            sink_ = nullptr;
            finish(WebSocketEvent(WebSocketEvent::Kind::Closed));
        });
    }

private:
    struct CloseRequest {
        uint16_t code;
        std::string reason;
    };

    static TlsContext makeTlsContext()
    {
        if constexpr (Secure)
            return ssl::context(ssl::context::tls_client);
        else
            return NoTls{};
    }

    Stream makeStream()
    {
        if constexpr (Secure)
            return Stream(strand_, tls_);
        else
            return Stream(strand_);
    }

    beast::tcp_stream& tcp() { return beast::get_lowest_layer(ws_); }

    // Runs f on the strand; an exception out of the engine ends the connection instead of the thread.
    template <class F>
    void post(F f)
    {
        // Because self is held next to f, callers can capture a plain this.
        net::post(strand_, [self = this->shared_from_this(), f = std::move(f)]() mutable { self->guarded(f); });
    }

    // A completion handler that keeps the connection alive and runs the step on it, guarded.
    template <class... Args>
    auto step(void (BeastConnection::*member)(Args...))
    {
        // Args come from the member's own parameter list, so that list has to fit what the
        // operation passes on completion.
        return [self = this->shared_from_this(), member](Args... args) { self->guarded([&] { ((*self).*member)(args...); }); };
    }

    template <class F>
    void guarded(F&& f)
    {
        try {
            f();
        } catch (const std::exception& exception) {
            fail(WebSocketError::kUnknown, WebSocketError::describe(WebSocketError::kUnknown),
                 Error("std::exception", 0, exception.what()));
        } catch (...) {
            fail(WebSocketError::kUnknown, WebSocketError::describe(WebSocketError::kUnknown));
        }
    }

    // Opening: name lookup, TCP, the proxy tunnel, TLS, then the upgrade.

    void connect()
    {
        // A close or abandon may have ended the connection before this step ran.
        if (finished_)
            return;
        // An empty host is what make passes on for a URL that parseTarget refused.
        if (target_.host.empty())
            return fail(WebSocketError::kUnknown, "The URL is not a ws:// or wss:// URL with a host.");
        // Headers are checked before any network work, so a bad one fails without a lookup.
        for (const auto& [name, value] : options_.headers)
            if (!isToken(name) || !isFieldValue(value))
                return fail(WebSocketError::kUnknown, "The handshake header \"" + name + "\" cannot be sent.");
        if (!configureTrust())
            return;
        // One limit spans everything from the lookup to the upgrade; onUpgraded cancels it.
        armDeadline(options_.openTimeout);
        ProxySettings proxies = options_.proxy ? *options_.proxy : ProxySettings::fromEnvironment();
        proxy_ = proxies.proxyFor(target_.secure, target_.host, target_.port);
        // With a proxy, lookup and TCP concern the proxy alone. The target's name is not resolved
        // here but goes to the proxy in the CONNECT request.
        const std::string& host = proxy_ ? proxy_->host : target_.host;
        uint16_t port = proxy_ ? proxy_->port : target_.port;
        resolver_.async_resolve(host, std::to_string(port), step(&BeastConnection::onResolved));
    }

    // On failure it has already ended the connection, so the caller just returns. A CA file that
    // cannot be loaded fails the connection; it does not fall back to the system's trust alone.
    bool configureTrust()
    {
        if constexpr (Secure) {
            error_code ec;
            tls_.set_default_verify_paths(ec);
            if (!ec && !options_.additionalTrustedCAFile.empty())
                tls_.load_verify_file(options_.additionalTrustedCAFile, ec);
            if (ec) {
                failStep(WebSocketError::kSecureConnectionFailed, ec);
                return false;
            }
        }
        return true;
    }

    void onResolved(const error_code& ec, const tcp::resolver::results_type& endpoints)
    {
        if (finished_)
            return;
        if (ec)
            return failStep(WebSocketError::kCannotFindHost, ec);
        // Tries the resolved addresses one after the other until one accepts.
        tcp().async_connect(endpoints, step(&BeastConnection::onConnected));
    }

    void onConnected(const error_code& ec, const tcp::endpoint&)
    {
        if (finished_)
            return;
        // A timeout reported by TCP gets the same code as the connection's own deadline.
        if (ec)
            return failStep(ec == net::error::timed_out ? WebSocketError::kTimedOut : WebSocketError::kCannotConnect, ec);
        error_code ignored;
        // Small frames then leave without waiting for earlier data to be acknowledged. A failure
        // here costs only latency, so it is ignored.
        tcp().socket().set_option(tcp::no_delay(true), ignored);
        // Published for unacknowledgedBytes, which reads it from other threads; finish sets it
        // back to -1.
        nativeSocket_ = tcp().socket().native_handle();
        if (proxy_)
            requestTunnel();
        else
            secure();
    }

    void requestTunnel()
    {
        // A member, since the asynchronous write refers to it until it completes. The 11 is
        // HTTP/1.1.
        tunnelRequest_ = {http::verb::connect, target_.tunnelName, 11};
        tunnelRequest_.set(http::field::host, target_.tunnelName);
        http::async_write(tcp(), tunnelRequest_, step(&BeastConnection::onTunnelRequested));
    }

    void onTunnelRequested(const error_code& ec, std::size_t)
    {
        if (finished_)
            return;
        if (ec)
            return failStep(WebSocketError::kCannotConnect, ec);
        tunnelResponse_.emplace();
        // A successful answer to CONNECT has no body: the tunnel starts right after its header.
        tunnelResponse_->skip(true);
        http::async_read(tcp(), tunnelBuffer_, *tunnelResponse_, step(&BeastConnection::onTunnelAnswered));
    }

    void onTunnelAnswered(const error_code& ec, std::size_t)
    {
        if (finished_)
            return;
        if (ec)
            return failStep(WebSocketError::kCannotConnect, ec);
        int status = tunnelResponse_->get().result_int();
        // Any 2xx opens the tunnel. A 407, for instance, divides to 4 and fails, with the status
        // carried in the error.
        if (status / 100 != 2)
            return fail(WebSocketError::kCannotConnect, "The proxy refused the tunnel with status " + std::to_string(status) + ".",
                        std::nullopt, status);
        // Bytes read past the header sit in tunnelBuffer_, where the TLS or WebSocket layer,
        // reading from the socket, would miss them.
        if (tunnelBuffer_.size() > 0)
            return fail(WebSocketError::kUnknown, "The proxy sent data before the tunnel opened.");
        secure();
    }

    void secure()
    {
        if constexpr (Secure) {
            auto& tls = ws_.next_layer();
            // The parse is a test: if it fails, the host is a name. SNI carries names and not IP
            // addresses, so it is set just in that case.
            error_code notAnAddress;
            net::ip::make_address(target_.host, notAnAddress);
            if (notAnAddress)
                SSL_set_tlsext_host_name(tls.native_handle(), target_.host.c_str());
            tls.set_verify_mode(ssl::verify_peer);
            // The certificate is checked against the target's host, also when the socket leads to
            // a proxy.
            tls.set_verify_callback(ssl::host_name_verification(target_.host));
            tls.async_handshake(ssl::stream_base::client, step(&BeastConnection::onSecured));
        } else {
            upgrade();
        }
    }

    void onSecured(const error_code& ec)
    {
        if (finished_)
            return;
        if (ec) {
            // A network error or a cut-off stream means the connection broke; what remains is TLS
            // itself refusing, and then the certificate's verdict is added.
            if (ec.category() != net::error::get_ssl_category() || ec == ssl::error::stream_truncated)
                return failStep(WebSocketError::kConnectionLost, ec);
            return failStep(WebSocketError::kSecureConnectionFailed, ec, verificationDetail());
        }
        upgrade();
    }

    std::string verificationDetail()
    {
        if constexpr (Secure) {
            long result = SSL_get_verify_result(ws_.next_layer().native_handle());
            // When verification passed, the detail stays empty and engineError adds no
            // parentheses.
            if (result != X509_V_OK)
                return X509_verify_cert_error_string(result);
        }
        return {};
    }

    void upgrade()
    {
        // Turns off Beast's own handshake and idle timeouts and its keep-alive pings; deadline_
        // limits the opening and the closing.
        ws_.set_option(websocket::stream_base::timeout{websocket::stream_base::none(), websocket::stream_base::none(), false});
        ws_.read_message_max(options_.maximumMessageSize);
        ws_.set_option(websocket::stream_base::decorator([headers = options_.headers](websocket::request_type& request) {
            // Beast's own User-Agent is removed before the loop, so one given in the options
            // survives. set replaces a field of the same name, so of repeated headers the last one
            // stays.
            request.erase(http::field::user_agent);
            for (const auto& [name, value] : headers)
                request.set(name, value);
        }));
        // A plain this is enough because the stream that holds the callback is a member of this
        // object.
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view) { onControlFrame(kind); });
        ws_.async_handshake(upgradeResponse_, target_.authority, target_.resource, step(&BeastConnection::onUpgraded));
    }

    void onUpgraded(const error_code& ec)
    {
        if (finished_)
            return;
        // The server did answer with HTTP, so its status can be reported; the other errors below
        // have none.
        if (ec == websocket::error::upgrade_declined) {
            int status = upgradeResponse_.result_int();
            return fail(WebSocketError::kUnknown, "The server refused the WebSocket upgrade with status " + std::to_string(status) + ".",
                        engineError(ec), status);
        }
        if (ec) {
            bool tlsFailure = ec.category() == net::error::get_ssl_category() && ec != ssl::error::stream_truncated;
            return failStep(tlsFailure                       ? WebSocketError::kSecureConnectionFailed
                            : isWebSocketProtocolError(ec) ? WebSocketError::kUnknown
                                                           : WebSocketError::kConnectionLost,
                            ec);
        }
        cancelDeadline();
        // From here on a close needs the closing handshake; before, closeLocally simply ends the
        // attempt.
        wireOpen_ = true;
        auto connecting = WebSocketReadyState::Connecting;
        // A close asked for during the upgrade is on its way; it ends the connection without an open.
        if (state_.compare_exchange_strong(connecting, WebSocketReadyState::Open))
            emit(WebSocketEvent(WebSocketEvent::Kind::Opened));
        read();
    }

    // Open: reading, writing, pings.

    void read()
    {
        // One read may be pending at a time. It is started after the upgrade, after each message
        // unless reading pauses, and by whoever clears readPaused_.
        ws_.async_read(readBuffer_, step(&BeastConnection::onRead));
    }

    void onRead(const error_code& ec, std::size_t)
    {
        if (finished_)
            return;
        // A message that arrives while a close of ours is under way is still delivered.
        if (!ec) {
            deliverMessage();
            if (pauseReadingWhileBehind())
                return;
            return read();
        }
        // A close of ours takes precedence, so the caller's own code is reported even if the peer
        // has closed as well.
        if (localClose_)
            return endWhileClosing();
        if (peerCloseReceived_ || ec == websocket::error::closed)
            return finishClosedByPeer(true);
        failStep(codeAfterOpen(ec), ec);
    }

    void deliverMessage()
    {
        // The buffer is flat, so a single pointer reaches the whole message.
        auto data = readBuffer_.data();
        const auto* begin = static_cast<const uint8_t*>(data.data());
        WebSocketEvent event(WebSocketEvent::Kind::Message);
        if (ws_.got_text())
            event.message = std::string(reinterpret_cast<const char*>(begin), data.size());
        else
            event.message = Bytes(begin, begin + data.size());
        // Clearing keeps the memory for the next message. Above 1 MiB it is given back, so one 5
        // MiB message does not hold that much for the rest of the connection.
        readBuffer_.clear();
        if (readBuffer_.capacity() > kRetainedReadCapacity)
            readBuffer_.shrink_to_fit();
        // Counted before the event leaves: the delegate queue may handle it and subtract its bytes
        // before emit returns, and the unsigned count would wrap below zero.
        undelivered_ += messageSize(event.message);
        emit(std::move(event));
    }

    // Received messages wait for the delegate queue without bound unless reading stops meanwhile.
    bool pauseReadingWhileBehind()
    {
        const std::size_t limit = options_.maximumUndeliveredAmount;
        // Reading goes on at exactly the limit and pauses above it.
        if (undelivered_.load() <= limit)
            return false;
        readPaused_ = true;
        // The queue may have caught up before the flag was set, and then nothing would resume.
        return !(undelivered_.load() <= limit && readPaused_.exchange(false));
    }

    void resumeReading()
    {
        if (finished_)
            return;
        // Several resumes may have been posted; the exchange lets one of them start the read,
        // since two at once are not allowed. Above the limit the flag stays set, and a later
        // delivery tries again.
        if (undelivered_.load() <= options_.maximumUndeliveredAmount && readPaused_.exchange(false))
            read();
    }

    void onControlFrame(websocket::frame_type kind)
    {
        if (finished_)
            return;
        if (kind == websocket::frame_type::pong) {
            emit(WebSocketEvent(WebSocketEvent::Kind::Pong));
        } else if (kind == websocket::frame_type::close && !localClose_) {
            // Beast answers the close frame itself; the read ends once TCP is down, within the limit.
            peerCloseReceived_ = true;
            // Set here so that send refuses messages as soon as the peer has begun to close.
            state_ = WebSocketReadyState::Closing;
            armDeadline(options_.closeTimeout);
        }
    }

    bool acceptsOutgoing() const { return !finished_ && !localClose_ && !peerCloseReceived_; }

    bool outgoingEmpty()
    {
        std::lock_guard lock(outgoingMutex_);
        return outgoing_.empty();
    }

    void writeNextIfIdle()
    {
        // Beast allows one message write at a time. localClose_ is deliberately not among the
        // conditions: messages queued before a close still go out, and only the close frame itself
        // ends writing.
        if (!writing_ && !finished_ && !closeStarted_ && !peerCloseReceived_)
            writeNext();
    }

    void writeNext()
    {
        {
            std::lock_guard lock(outgoingMutex_);
            if (outgoing_.empty())
                return;
            // Copied and not removed, so the message is still in the queue if the connection ends
            // during the write.
            inFlight_ = outgoing_.front();
        }
        writing_ = true;
        // The text or binary mode is a setting of the stream and must be in place before the write
        // starts. The buffer refers to inFlight_'s bytes without copying them.
        if (const std::string* text = inFlight_->string()) {
            ws_.text(true);
            ws_.async_write(net::buffer(*text), step(&BeastConnection::onWritten));
        } else {
            ws_.binary(true);
            ws_.async_write(net::buffer(*inFlight_->data()), step(&BeastConnection::onWritten));
        }
    }

    // A message leaves the queue only once written; one whose write failed stays to be reported
    // among the unsent ones.
    void onWritten(const error_code& ec, std::size_t)
    {
        writing_ = false;
        if (finished_)
            return;
        if (ec)
            return onWriteFailed(ec);
        {
            std::lock_guard lock(outgoingMutex_);
            // The front is still the message just written: send appends at the back, and the queue
            // is cleared only by finish, which the check above has ruled out.
            outgoing_.pop_front();
            buffered_ -= messageSize(*inFlight_);
        }
        inFlight_.reset();
        announceDrainIfWanted();
        // The queue may have run empty under a waiting close, whose frame can go out now.
        if (outgoingEmpty())
            return startCloseWhenIdle();
        writeNextIfIdle();
    }

    // Room is announced at half the limit, not at the first free byte: with a limit of 1000, a
    // refused sender hears of it at 500 or less, so it does not wake for every message.
    std::size_t drainedLevel() const { return options_.maximumBufferedAmount / 2; }

    void watchForDrain()
    {
        if (finished_)
            return;
        drainWanted_ = true;
        // Checked at once because the queue may have drained between the refusal and this step,
        // with no further write to trigger the announcement.
        announceDrainIfWanted();
    }

    void announceDrainIfWanted()
    {
        // Clearing the flag turns any number of refusals into one event.
        if (drainWanted_ && buffered_.load() <= drainedLevel()) {
            drainWanted_ = false;
            emit(WebSocketEvent(WebSocketEvent::Kind::Drained));
        }
    }

    void queuePing()
    {
        if (!acceptsOutgoing()) {
            // No ping can go out any more, so the open requests count as settled and the written
            // count catches up with the requested one.
            pingsWritten_ = pingsRequested_.load();
            return startCloseWhenIdle();
        }
        // One ping is written at a time, and requests made meanwhile merge into the next. If the
        // first starts at a count of 1 and two more follow, the second ping covers up to 3.
        if (pingInFlight_) {
            pingWanted_ = true;
            return;
        }
        pingInFlight_ = true;
        // This ping answers every request made so far.
        pingCovers_ = pingsRequested_.load();
        ws_.async_ping({}, step(&BeastConnection::onPinged));
    }

    void onPinged(const error_code& ec)
    {
        pingInFlight_ = false;
        if (finished_)
            return;
        // Not the current request count, which may have grown while this ping was being written.
        pingsWritten_ = pingCovers_;
        if (ec)
            return onWriteFailed(ec);
        if (pingWanted_) {
            pingWanted_ = false;
            return queuePing();
        }
        startCloseWhenIdle();
    }

    void onWriteFailed(const error_code& ec)
    {
        if (localClose_)
            return endWhileClosing();
        // The read that follows the peer's close frame ends the connection.
        if (!peerCloseReceived_)
            failStep(codeAfterOpen(ec), ec);
    }

    // Closing.

    void closeLocally(uint16_t code, std::string reason)
    {
        // The first close decides the code and reason; after the peer's close frame, the peer's
        // are reported instead.
        if (finished_ || localClose_ || peerCloseReceived_)
            return;
        localClose_ = CloseRequest{code, closeFrameReason(std::move(reason))};
        // Before the upgrade there is no WebSocket to send a close frame on, so the attempt ends
        // at once and counts as not clean.
        if (!wireOpen_)
            return finish(closedEvent(code, localClose_->reason, false));
        state_ = WebSocketReadyState::Closing;
        armDeadline(options_.closeTimeout);
        startCloseWhenIdle();
    }

    // The close frame goes out after the messages queued before it.
    void startCloseWhenIdle()
    {
        // Called wherever the last obstacle may have gone: after the close request, a finished
        // write or a finished ping. closeStarted_ keeps the frame from going out twice.
        if (finished_ || !localClose_ || closeStarted_ || writing_ || pingInFlight_ || !outgoingEmpty())
            return;
        closeStarted_ = true;
        websocket::close_reason frame(localClose_->code);
        frame.reason = localClose_->reason;
        // Completes after the peer's close frame has come back and the transport is shut down, so
        // an error here means the close was not clean.
        ws_.async_close(frame, step(&BeastConnection::onClosed));
    }

    // The transport broke during a close of ours: a close frame that went out ends with its own
    // operation, one that never went out ends here.
    void endWhileClosing()
    {
        if (!closeStarted_)
            finish(closedEvent(localClose_->code, localClose_->reason, false));
    }

    void onClosed(const error_code& ec)
    {
        if (finished_)
            return;
        finish(closedEvent(localClose_->code, localClose_->reason, !ec));
    }

    void finishClosedByPeer(bool clean)
    {
        const websocket::close_reason& frame = ws_.reason();
        // A close frame without a code is reported as 1005.
        uint16_t code = frame.code == websocket::close_code::none ? kNoStatusReceived : frame.code;
        finish(closedEvent(code, std::string(frame.reason.data(), frame.reason.size()), clean));
    }

    static WebSocketEvent closedEvent(uint16_t code, std::string reason, bool clean)
    {
        WebSocketEvent event(WebSocketEvent::Kind::Closed);
        event.closeCode = code;
        event.closeReason = std::move(reason);
        event.wasClean = clean;
        return event;
    }

    // The one deadline: on the opening while connecting, on the closing handshake while closing.

    void armDeadline(std::chrono::milliseconds limit)
    {
        // Cancelling cannot recall a handler that is already queued with success; the number tells
        // it that it is stale. The opening deadline has 1, cancelling makes it 2 and the closing
        // deadline 3, so a late handler holding 1 does nothing.
        uint64_t generation = ++deadlineGeneration_;
        deadline_.expires_after(limit);
        deadline_.async_wait([self = this->shared_from_this(), generation](const error_code& ec) {
            auto expire = [&] {
                if (!ec && generation == self->deadlineGeneration_)
                    self->onDeadline();
            };
            self->guarded(expire);
        });
    }

    void cancelDeadline()
    {
        ++deadlineGeneration_;
        deadline_.cancel();
    }

    void onDeadline()
    {
        if (finished_)
            return;
        // Still opening. A close of ours before this point would have finished the connection
        // already.
        if (!wireOpen_)
            return fail(WebSocketError::kTimedOut, WebSocketError::describe(WebSocketError::kTimedOut));
        if (localClose_)
            return finish(closedEvent(localClose_->code, localClose_->reason, false));
        // Neither opening nor closing on our side, so the peer's close frame armed this deadline,
        // and the transport did not go down in time.
        finishClosedByPeer(false);
    }

    // The end.

    void failStep(WebSocketError::Code code, const error_code& ec, const std::string& detail = {})
    {
        fail(code, WebSocketError::describe(code), engineError(ec, detail));
    }

    void fail(WebSocketError::Code code, const std::string& description, std::optional<Error> underlying = std::nullopt,
              std::optional<int> httpStatus = std::nullopt)
    {
        WebSocketEvent event(WebSocketEvent::Kind::Failed);
        event.error = WebSocketError::make(code, description, std::move(underlying), httpStatus);
        finish(std::move(event));
    }

    // Reports the terminal event once and tears the transport down; the operations still running end
    // with errors that find the connection finished.
    void finish(WebSocketEvent event)
    {
        if (finished_)
            return;
        // Set before anything else, so whatever the teardown or the sink sets off, including
        // another failure, returns early.
        finished_ = true;
        state_ = WebSocketReadyState::Closed;
        cancelDeadline();
        resolver_.cancel();
        // Withdrawn before the socket closes, since the system may give the same descriptor number
        // to another file afterwards.
        nativeSocket_ = -1;
        pingsWritten_ = pingsRequested_.load();
        error_code ignored;
        // Closes TCP directly, with no close frame or TLS shutdown; operations still pending on
        // the socket complete with an error.
        tcp().socket().close(ignored);
        takeUnsent(event);
        // Moved out first, so a later emit finds no sink, and what the sink captured is released
        // when this function returns.
        EventSink sink = std::move(sink_);
        sink_ = nullptr;
        if (sink)
            sink(std::move(event));
    }

    void takeUnsent(WebSocketEvent& event)
    {
        std::lock_guard lock(outgoingMutex_);
        sendingEnded_ = true;
        // A message whose write was under way is among these, as it is still at the front; part of
        // it may have reached the wire.
        if (event.isTerminal())
            for (const auto& message : outgoing_)
                event.unsent.push_back(*message);
        outgoing_.clear();
        buffered_ = 0;
    }

    void emit(WebSocketEvent event)
    {
        if (sink_)
            sink_(std::move(event));
    }

    const Target target_;
    const WebSocketOptions options_;
    EventSink sink_;
    // The strand, and with TLS the context, must come before the stream: members are built in this
    // order, and the TLS stream is created from the context.
    Strand strand_;
    [[no_unique_address]] TlsContext tls_;
    tcp::resolver resolver_;
    net::steady_timer deadline_;
    uint64_t deadlineGeneration_ = 0;
    Stream ws_;

    // Empty for a direct connection.
    std::optional<ProxySettings::Endpoint> proxy_;
    http::request<http::empty_body> tunnelRequest_;
    // A parser serves one response, so it is created when the tunnel request has been written.
    std::optional<http::response_parser<http::empty_body>> tunnelResponse_;
    beast::flat_buffer tunnelBuffer_;
    websocket::response_type upgradeResponse_;
    beast::flat_buffer readBuffer_;

    // Guards outgoing_ and sendingEnded_, and the changes to the buffered count that go with them.
    std::mutex outgoingMutex_;
    std::deque<std::shared_ptr<const Value>> outgoing_;
    bool sendingEnded_ = false;
    // The message being written, kept alive while the write holds its buffer.
    std::shared_ptr<const Value> inFlight_;
    // These flags and the ones below are used on the strand alone and need no lock.
    bool writing_ = false;
    bool drainWanted_ = false;
    bool pingInFlight_ = false;
    bool pingWanted_ = false;
    uint64_t pingCovers_ = 0;

    bool wireOpen_ = false;
    bool peerCloseReceived_ = false;
    // Set once, by the first close that takes effect; its presence means that this side is
    // closing.
    std::optional<CloseRequest> localClose_;
    bool closeStarted_ = false;
    bool finished_ = false;
};

}  // namespace

std::shared_ptr<WebSocketConnection> WebSocketConnection::make(boost::asio::io_context& io, Url url, WebSocketOptions options, EventSink sink)
{
    // A URL the connection cannot use fails at start, like any other failure to connect.
    auto target = parseTarget(url);
    if (!target)
        return std::make_shared<BeastConnection<false>>(io, Target{}, std::move(options), std::move(sink));
    if (target->secure)
        return std::make_shared<BeastConnection<true>>(io, std::move(*target), std::move(options), std::move(sink));
    return std::make_shared<BeastConnection<false>>(io, std::move(*target), std::move(options), std::move(sink));
}

// True for the one caller that moved the state to Closing. A failed exchange loads the current
// state, which the loop tests again, so a connection already Closed is not set back.
bool WebSocketConnection::beginClosing()
{
    auto state = state_.load();
    while (state == WebSocketReadyState::Connecting || state == WebSocketReadyState::Open)
        if (state_.compare_exchange_weak(state, WebSocketReadyState::Closing))
            return true;
    return false;
}

std::size_t WebSocketConnection::unacknowledgedBytes() const
{
    // Read from another thread: a socket closed meanwhile only gives a wrong count for a connection
    // that has ended anyway.
    int fd = nativeSocket_.load();
    int queued = 0;
    // SIOCOUTQ is Linux's count of bytes in the socket's send queue that the peer has not
    // acknowledged. No socket, or a failed call, counts as 0.
    if (fd < 0 || ::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return std::size_t(queued);
}

bool WebSocketConnection::claimStart()
{
    // exchange returns the previous value, so the first caller gets true and later ones false,
    // from whichever thread they come.
    return !started_.exchange(true);
}

}  // namespace zentari::platform
