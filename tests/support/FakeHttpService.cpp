/*
 * Runs a scriptable HTTP/1.1 server on one background thread. The accept loop turns a new socket
 * into a StreamConnection, which reads a request, passes it to Server::answer, writes the chosen
 * answer and, on a keep-alive connection, goes back to reading. Server::answer records the request
 * and takes the next scripted answer, else asks the responder. Callers' threads share the recorded
 * requests, the queue, the responder and the connection count with the server thread under one
 * mutex, while sockets and connection state belong to the server thread alone. The first accept
 * must be pending before that thread starts, and the thread must be joined before the state goes
 * away.
 */
#include "tests/support/LoopbackListener.h"
#include "tests/support/FakeHttpService.h"

#include <strings.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>

namespace zt::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// 256 * 2^20 = 268435456 bytes. It replaces Beast's much smaller default limit for requests; a
// body beyond it fails the read, and the connection closes without an answer.
constexpr size_t kMaxRequestBody = size_t(256) << 20;

// The sizes are compared first because strncasecmp gets one length for both views: "Host" and
// "HOST" match, "Host" and "Hosts" do not.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool hasField(const HeaderFields& fields, std::string_view name)
{
    for (const auto& field : fields)
        if (sameName(field.first, name))
            return true;
    return false;
}

// A base that does not depend on the stream type, so one list can hold plain and TLS connections
// and stop() can close both alike.
class Connection {
public:
    virtual ~Connection() = default;
    virtual void start() = 0;
    virtual void close() = 0;
};

}  // namespace

FakeHttpAnswer FakeHttpAnswer::withBody(std::string body, unsigned status)
{
    FakeHttpAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

FakeHttpAnswer FakeHttpAnswer::hanging()
{
    FakeHttpAnswer answer;
    answer.hang = true;
    return answer;
}

FakeHttpAnswer FakeHttpAnswer::dropping()
{
    FakeHttpAnswer answer;
    answer.drop = true;
    return answer;
}

// Even a size of 0 counts as a pattern body, since write() tests whether patternBodySize is set,
// not its value. `body` is then ignored.
FakeHttpAnswer FakeHttpAnswer::withPatternBody(uint64_t size, std::string contentType)
{
    FakeHttpAnswer answer;
    answer.patternBodySize = size;
    answer.headers = {{"Content-Type", std::move(contentType)}};
    return answer;
}

// Lets a test compute what a slice of a pattern body must hold: patternText(250, 3) gives the
// bytes 250, 0, 1.
std::string FakeHttpAnswer::patternText(uint64_t offset, size_t length)
{
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = char(patternByte(offset + i));
    return text;
}

std::optional<std::string> FakeHttpRequest::header(std::string_view name) const
{
    for (const auto& [fieldName, value] : headers)
        if (sameName(fieldName, name))
            return value;
    // Absent differs from present but empty, which comes back as an empty string.
    return std::nullopt;
}

struct FakeHttpService::Server {
    explicit Server(const Options& options);
    void accept();
    void stop();
    FakeHttpAnswer answer(FakeHttpRequest request);

    // Guards requests, answers, responder and connections. port and tlsContext are set before the
    // server thread starts and not changed after, so they are read without it.
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<FakeHttpRequest> requests;
    std::deque<FakeHttpAnswer> answers;
    Responder responder;
    size_t connections = 0;
    uint16_t port = 0;

    // Declared before the I/O context, so the streams that use it go first.
    std::optional<asio::ssl::context> tlsContext;
    asio::io_context context;
    // Needs the context above it already built. Members go in reverse order, so the acceptor is
    // destroyed before the context.
    tcp::acceptor acceptor{context};
    // Server thread only.
    std::vector<std::weak_ptr<Connection>> open;
    std::thread thread;
};

namespace {

// One accepted connection: reads calls one after another and answers each as the service says.
template <class Stream>
class StreamConnection : public Connection, public std::enable_shared_from_this<StreamConnection<Stream>> {
public:
    // tcp_stream has no handshake to call, so start() picks its branch at compile time.
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    // The stream arguments are the accepted socket and, for TLS, the context. The timer runs on
    // the server's context, so its handlers share the one thread with the socket's.
    template <class... StreamArguments>
    StreamConnection(FakeHttpService::Server& server, StreamArguments&&... arguments)
        : server_(server), stream_(std::forward<StreamArguments>(arguments)...), timer_(server.context)
    {
    }

    // Must be called once a shared_ptr owns the object, since shared_from_this() does not work
    // inside the constructor.
    void start() override
    {
        if constexpr (kTls) {
            // As in the other operations below, the handler holds `self`, so a pending operation
            // keeps the connection alive. Once no operation is pending the object goes, because
            // the server keeps only a weak_ptr.
            stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code error) {
                if (error)
                    return self->close();
                self->readHeader();
            });
        } else {
            readHeader();
        }
    }

    // May run more than once, from a failed handler and from Server::stop(), so errors are
    // ignored. Cancelling the timer ends a pending delay or trickle wait with an error, and its
    // handler then calls this again without effect.
    void close() override
    {
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(stream_).socket();
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        timer_.cancel();
    }

private:
    void readHeader()
    {
        // A Beast parser handles one message, so each request gets a new one. buffer_ is kept, as
        // it may already hold the first bytes of the next request.
        parser_.emplace();
        parser_->body_limit(kMaxRequestBody);
        http::async_read_header(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code error, size_t) {
            if (error)
                return self->close();
            self->continueIfAsked();
        });
    }

    // A client that asks for "100 Continue" gets it; one that does not simply sends its body.
    void continueIfAsked()
    {
        const auto& header = parser_->get();
        if (!beast::iequals(header[http::field::expect], "100-continue"))
            return readBody();
        // async_write does not copy the message, so the handler owns it until the write is done.
        // The final responses below are held the same way.
        auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, header.version());
        http::async_write(stream_, *interim, [self = this->shared_from_this(), interim](beast::error_code error, size_t) {
            if (error)
                return self->close();
            self->readBody();
        });
    }

    void readBody()
    {
        // Goes on with the parser that already holds the header, so only the rest of the message
        // is read.
        http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code error, size_t) {
            if (error)
                return self->close();
            self->respond();
        });
    }

    void respond()
    {
        http::request<http::string_body> request = parser_->release();
        FakeHttpRequest recorded;
        recorded.method = std::string(request.method_string());
        recorded.target = std::string(request.target());
        for (const auto& field : request)
            recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        recorded.body = std::move(request.body());
        // Both values are kept in members because the request is gone by the time the response is
        // written, possibly after a delay.
        keepAlive_ = request.keep_alive();
        version_ = request.version();

        FakeHttpAnswer answer = server_.answer(std::move(recorded));
        // Drop wins over hang, and both come before the delay, so a dropped or hung answer ignores
        // `delay`.
        if (answer.drop)
            return close();
        if (answer.hang)
            return waitForPeerToClose();
        if (answer.delay.count() <= 0)
            return write(answer);
        timer_.expires_after(answer.delay);
        // The handler takes a copy of the answer, since the local one ends with this call.
        timer_.async_wait([self = this->shared_from_this(), answer](beast::error_code error) {
            if (error)
                return self->close();
            self->write(answer);
        });
    }

    void write(const FakeHttpAnswer& answer)
    {
        // A pattern body, a stall or a trickle needs control over each piece of the body; other
        // answers go out in a single write.
        if (answer.patternBodySize || answer.stallAfterBodyBytes || answer.trickle.count() > 0)
            return writeInChunks(answer);
        auto response = std::make_shared<http::response<http::string_body>>();
        response->version(version_);
        response->result(answer.status);
        // insert() adds a field without replacing one of the same name, so repeated fields such as
        // two Set-Cookie lines are both sent.
        for (const auto& [name, value] : answer.headers)
            response->insert(name, value);
        response->body() = answer.body;
        // prepare_payload() would overwrite a Content-Length given by the test, so a given one is
        // sent as it stands, even if it does not match the body.
        if (!hasField(answer.headers, "Content-Length") && !hasField(answer.headers, "Transfer-Encoding"))
            response->prepare_payload();
        // Both sides must agree to go on: a scripted "Connection: close" ends the connection after
        // this answer even if the client asked to keep it.
        keepAlive_ = keepAlive_ && response->keep_alive();
        response->keep_alive(keepAlive_);
        http::async_write(stream_, *response, [self = this->shared_from_this(), response](beast::error_code error, size_t) {
            if (error || !self->keepAlive_)
                return self->close();
            self->readHeader();
        });
    }

    // The head first, then the body a chunk at a time, so a pattern body of any size or an answer
    // that stops halfway never has to be held whole.
    void writeInChunks(const FakeHttpAnswer& answer)
    {
        auto head = std::make_shared<http::response<http::empty_body>>();
        head->version(version_);
        head->result(answer.status);
        for (const auto& [name, value] : answer.headers)
            head->insert(name, value);
        const uint64_t size = answer.patternBodySize.value_or(answer.body.size());
        // Announces the full size even when the answer stalls: with a body of 10 bytes and a stall
        // after 4, the client is told 10 and waits for the other 6.
        if (!hasField(answer.headers, "Content-Length") && !hasField(answer.headers, "Transfer-Encoding"))
            head->content_length(size);
        keepAlive_ = keepAlive_ && head->keep_alive();
        head->keep_alive(keepAlive_);
        // Starts the state for this answer afresh, in the order of Outgoing's fields. The body is
        // copied because the answer may not outlive this call. `limit` never exceeds the size: a
        // stall after 20 bytes on a body of 10 gives 10, and the connection still stalls there.
        outgoing_ = Outgoing{answer.patternBodySize ? std::string() : answer.body, answer.patternBodySize.has_value(), 0,
                             std::min(size, answer.stallAfterBodyBytes.value_or(size)),
                             answer.stallAfterBodyBytes.has_value(), answer.trickle};
        http::async_write(stream_, *head, [self = this->shared_from_this(), head](beast::error_code error, size_t) {
            if (error)
                return self->close();
            self->writeNextChunk();
        });
    }

    // One step of a loop driven by outgoing_: finish, arm the trickle timer, or send a piece and
    // come back when it is written. With trickle, each byte takes two passes, the first to wait
    // and the second to send.
    void writeNextChunk()
    {
        Outgoing& out = outgoing_;
        // Also true at once for an empty body or a stall after 0 bytes, so nothing is sent after
        // the head.
        if (out.sent == out.limit) {
            if (out.stall)
                return waitForPeerToClose();
            if (!keepAlive_)
                return close();
            return readHeader();
        }
        if (out.trickle.count() > 0 && !out.waited) {
            out.waited = true;
            timer_.expires_after(out.trickle);
            timer_.async_wait([self = this->shared_from_this()](beast::error_code error) {
                if (error)
                    return self->close();
                self->writeNextChunk();
            });
            return;
        }
        out.waited = false;
        // Without trickle a body of 100000 bytes goes out as 65536 and then 34464.
        const size_t length = size_t(std::min<uint64_t>(out.trickle.count() > 0 ? 1 : chunk_.size(), out.limit - out.sent));
        // The pattern follows the offset in the whole body, not in the chunk: 65536 % 251 is 25,
        // so the second full-size chunk starts with byte value 25.
        for (size_t i = 0; i < length; ++i)
            chunk_[i] = out.pattern ? char(FakeHttpAnswer::patternByte(out.sent + i)) : out.body[size_t(out.sent) + i];
        asio::async_write(stream_, asio::buffer(chunk_.data(), length),
                          [self = this->shared_from_this(), length](beast::error_code error, size_t) {
                              if (error)
                                  return self->close();
                              // Advanced only after the write completes. Until then chunk_ must
                              // stay untouched, which holds because one write runs at a time.
                              self->outgoing_.sent += length;
                              self->writeNextChunk();
                          });
    }

    // Reads and discards whatever the client still sends. The read is also how the end of the
    // connection is noticed: it fails, and close() follows.
    void waitForPeerToClose()
    {
        stream_.async_read_some(asio::buffer(sink_), [self = this->shared_from_this()](beast::error_code error, size_t) {
            if (error)
                return self->close();
            self->waitForPeerToClose();
        });
    }

    FakeHttpService::Server& server_;
    Stream stream_;
    asio::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::array<char, 4096> sink_{};
    struct Outgoing {
        std::string body;
        bool pattern = false;
        uint64_t sent = 0;
        uint64_t limit = 0;
        bool stall = false;
        // One byte per interval.
        std::chrono::milliseconds trickle{0};
        bool waited = false;
    } outgoing_;
    std::array<char, 65536> chunk_{};
    bool keepAlive_ = true;
    unsigned version_ = 11;
};

}  // namespace

// Loading the certificate or key throws on failure, so a bad file stops construction before a
// thread exists. OpenSSL sets TLS 1.3 suites apart from the older ciphers, hence two calls.
FakeHttpService::Server::Server(const Options& options)
{
    if (options.tls) {
        tlsContext.emplace(asio::ssl::context::tls_server);
        tlsContext->use_certificate_chain_file(options.tls->certificateChainFile);
        tlsContext->use_private_key_file(options.tls->privateKeyFile, asio::ssl::context::pem);
        SSL_CTX* native = tlsContext->native_handle();
        if (!options.tls->tls12CipherList.empty())
            SSL_CTX_set_cipher_list(native, options.tls->tls12CipherList.c_str());
        if (!options.tls->tls13CipherSuites.empty())
            SSL_CTX_set_ciphersuites(native, options.tls->tls13CipherSuites.c_str());
    }
    port = listenOnLoopback(acceptor, options.port);
}

// Starts one accept, whose handler starts the next, so the loop runs until the acceptor closes.
void FakeHttpService::Server::accept()
{
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        // An accept may have finished just before stop() closed the acceptor, with its handler
        // still queued and no error to show, hence the second test.
        if (error == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (error)
            return accept();
        {
            // Counted on accept, before any TLS handshake, so a connection whose handshake fails
            // counts too.
            std::lock_guard lock(mutex);
            ++connections;
        }
        using TlsConnection = StreamConnection<beast::ssl_stream<beast::tcp_stream>>;
        using PlainConnection = StreamConnection<beast::tcp_stream>;
        std::shared_ptr<Connection> connection;
        if (tlsContext)
            connection = std::make_shared<TlsConnection>(*this, std::move(socket), *tlsContext);
        else
            connection = std::make_shared<PlainConnection>(*this, std::move(socket));
        // Drops entries of connections already gone, so the list does not grow with every
        // connection ever made.
        std::erase_if(open, [](const std::weak_ptr<Connection>& entry) { return entry.expired(); });
        open.push_back(connection);
        connection->start();
        accept();
    });
}

// Sockets may be touched only on the server thread, so the closing is posted there. context.stop()
// then makes run() return even with operations pending, and join() waits for that. To be called
// once, as the thread can be joined only once.
void FakeHttpService::Server::stop()
{
    asio::post(context, [this] {
        beast::error_code ignored;
        acceptor.close(ignored);
        for (auto& entry : open)
            if (auto connection = entry.lock())
                connection->close();
        context.stop();
    });
    thread.join();
}

FakeHttpAnswer FakeHttpService::Server::answer(FakeHttpRequest request)
{
    Responder answering;
    {
        std::lock_guard lock(mutex);
        // Recorded before an answer is chosen, so a waiting test sees the request even if it is
        // then hung or dropped. It is a copy because the responder still needs the original.
        requests.push_back(request);
        arrived.notify_all();
        if (!answers.empty()) {
            FakeHttpAnswer scripted = std::move(answers.front());
            answers.pop_front();
            return scripted;
        }
        // The responder is copied and called after the lock is released, so it may itself call
        // requests() or enqueueAnswer() without deadlock.
        answering = responder;
    }
    if (!answering)
        return {};
    // An exception leaving a handler would escape run() and end the process; a std::exception
    // becomes a 500 with its message as the body.
    try {
        return answering(request);
    } catch (const std::exception& failure) {
        return FakeHttpAnswer::withBody(failure.what(), 500);
    }
}

FakeHttpService::FakeHttpService() : FakeHttpService(Options{}) {}

FakeHttpService::FakeHttpService(Options options) : server_(std::make_unique<Server>(options))
{
    // run() returns as soon as the context has no work, so the first accept must be pending before
    // the thread starts.
    server_->accept();
    server_->thread = std::thread([server = server_.get()] { server->context.run(); });
}

FakeHttpService::~FakeHttpService()
{
    // Joins the thread, which holds a raw pointer to the Server, before server_ is destroyed.
    server_->stop();
}

uint16_t FakeHttpService::port() const
{
    return server_->port;
}

std::string FakeHttpService::baseUrl() const
{
    return (server_->tlsContext ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port());
}

void FakeHttpService::enqueueAnswer(FakeHttpAnswer answer)
{
    std::lock_guard lock(server_->mutex);
    server_->answers.push_back(std::move(answer));
}

void FakeHttpService::setResponder(Responder responder)
{
    std::lock_guard lock(server_->mutex);
    server_->responder = std::move(responder);
}

std::vector<FakeHttpRequest> FakeHttpService::requests() const
{
    std::lock_guard lock(server_->mutex);
    return server_->requests;
}

bool FakeHttpService::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(server_->mutex);
    // Returns at once if enough calls are already recorded. `count` is the total since
    // construction: after 3 earlier calls, waiting for 2 more means passing 5.
    return server_->arrived.wait_for(lock, timeout, [&] { return server_->requests.size() >= count; });
}

size_t FakeHttpService::connectionCount() const
{
    std::lock_guard lock(server_->mutex);
    return server_->connections;
}

}  // namespace zt::test
