#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zt::test {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// What the fake answers to one call.
struct FakeHttpAnswer {
    unsigned status = 200;
    // Sent as given. Content-Length is added from the body unless given here (or Transfer-Encoding is).
    HeaderFields headers;
    std::string body;
    // Wait this long before answering.
    std::chrono::milliseconds delay{0};
    // Read the request and never answer; the connection stays open until the client or the fake goes.
    bool hang = false;
    // Read the request and close the connection without a word.
    bool drop = false;
    // A body of this many bytes, made while it is sent (byte i is `patternByte(i)`) instead of `body`,
    // so answers of any size cost the fake no memory. Content-Length says this size unless given.
    std::optional<uint64_t> patternBodySize;
    // Send the status line, the fields and this many bytes of the body, then nothing more; the
    // connection stays open until the client or the fake goes.
    std::optional<uint64_t> stallAfterBodyBytes;
    // When set: send the status line and the fields at once, then the body one byte each this long.
    std::chrono::milliseconds trickle{0};

    static FakeHttpAnswer withBody(std::string body, unsigned status = 200);
    static FakeHttpAnswer hanging();
    static FakeHttpAnswer dropping();
    static FakeHttpAnswer withPatternBody(uint64_t size, std::string contentType = "application/octet-stream");

    // Byte `index` of a pattern body: a period of 251, so a chunk out of place shows.
    static uint8_t patternByte(uint64_t index) { return uint8_t(index % 251); }
    static std::string patternText(uint64_t offset, size_t length);
};

// One call as it arrived.
struct FakeHttpRequest {
    std::string method;
    // The request target exactly as on the request line (path and query, or the absolute form a
    // client sends to a proxy).
    std::string target;
    // In arrival order, names with the case they came in.
    HeaderFields headers;
    std::string body;

    // The first field of that name, ignoring case.
    std::optional<std::string> header(std::string_view name) const;
    bool hasHeader(std::string_view name) const { return header(name).has_value(); }
};

// An HTTP/1.1 server on 127.0.0.1 with a port of its own, for tests (in-process) and the standalone
// zt-fake-service. It answers each call from the queue of scripted answers, else from the responder,
// else with an empty 200, and records every call. TLS when given a certificate and key (PEM files,
// e.g. from TestCertificates). Keep-alive connections serve many calls.
class FakeHttpService {
public:
    struct Tls {
        std::string certificateChainFile;
        std::string privateKeyFile;
        // OpenSSL's lists of what the server offers; empty for OpenSSL's defaults.
        std::string tls12CipherList = {};
        std::string tls13CipherSuites = {};
    };
    struct Options {
        std::optional<Tls> tls;
        // 0 picks a free port.
        uint16_t port = 0;
    };
    using Responder = std::function<FakeHttpAnswer(const FakeHttpRequest&)>;

    FakeHttpService();
    explicit FakeHttpService(Options options);
    // Closes every connection (hung ones included) and stops the server thread.
    ~FakeHttpService();
    FakeHttpService(const FakeHttpService&) = delete;
    FakeHttpService& operator=(const FakeHttpService&) = delete;

    uint16_t port() const;
    // "http://127.0.0.1:<port>", or "https://localhost:<port>" with TLS (the name a test certificate carries).
    std::string baseUrl() const;

    // The answer to the next call that finds no earlier scripted answer waiting.
    void enqueueAnswer(FakeHttpAnswer answer);
    // Answers calls when no scripted answer waits; runs on the server's thread.
    void setResponder(Responder responder);

    std::vector<FakeHttpRequest> requests() const;
    // Waits until at least `count` calls have arrived; false when `timeout` passed first.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // TCP connections accepted so far.
    size_t connectionCount() const;

    // The server behind this interface, defined with it in the source.
    struct Server;

private:
    std::unique_ptr<Server> server_;
};

}  // namespace zt::test
