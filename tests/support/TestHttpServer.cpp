/*
 * Answers HTTP requests from built-in routes worked out from the request target, and from a table
 * that tests fill. The constructor prepares the TLS files when asked, creates the service and
 * hands it a callback into `answer`. That method splits the target into path segments and query,
 * tries the built-in routes in turn and looks in the table last. The table is shared by `setRoute`
 * and `answer` under one mutex.
 */
#include "tests/support/TestHttpServer.h"

#include <boost/beast/zlib/deflate_stream.hpp>
#include <boost/crc.hpp>

#include <charconv>
#include <optional>
#include <string_view>

namespace zt::test {

namespace {

// The cast comes before the shift because 1 << 40 does not fit a 32-bit int.
constexpr uint64_t kLyingLength = uint64_t(1) << 40;

struct Target {
    std::string path;
    std::vector<std::string> segments;
    std::map<std::string, std::string> query;

    // Splits without percent-decoding: "/redirect/302/2?absolute" gives the segments "redirect",
    // "302", "2" and the query key "absolute" with an empty value.
    explicit Target(std::string_view target)
    {
        size_t mark = target.find('?');
        path = std::string(target.substr(0, mark));
        std::string_view rest = path;
        while (!rest.empty()) {
            // One slash is dropped per turn, so empty segments are kept: "/status/" gives "status"
            // and "", which still counts as two segments and fails later as a number.
            rest.remove_prefix(rest.front() == '/' ? 1 : 0);
            size_t slash = rest.find('/');
            segments.emplace_back(rest.substr(0, slash));
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        }
        std::string_view parameters = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
        while (!parameters.empty()) {
            std::string_view pair = parameters.substr(0, parameters.find('&'));
            // The extra 1 skips the "&"; the last pair has none after it, so the step is capped at
            // what remains.
            parameters.remove_prefix(std::min(parameters.size(), pair.size() + 1));
            size_t equals = pair.find('=');
            // A key given twice keeps its last value.
            query[std::string(pair.substr(0, equals))] =
                equals == std::string_view::npos ? std::string() : std::string(pair.substr(equals + 1));
        }
    }

    // The count is compared first, so for a count of 1 or more segments[0] exists when it is read.
    bool is(std::string_view first, size_t count) const { return segments.size() == count && segments[0] == first; }
    bool has(const std::string& key) const { return query.count(key) != 0; }
    std::optional<uint64_t> number(const std::string& text) const
    {
        uint64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a decimal number that fits 64 bits: "12x", "-1" and an empty text
        // give no value.
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }
    uint64_t parameter(const std::string& key, uint64_t fallback) const
    {
        auto found = query.find(key);
        return found == query.end() ? fallback : number(found->second).value_or(fallback);
    }
};

FakeHttpAnswer notFound()
{
    return FakeHttpAnswer::withBody("no such route", 404);
}

// Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
std::string littleEndian32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

}  // namespace

TestHttpServer::TestHttpServer(Scheme scheme)
{
    FakeHttpService::Options options;
    if (scheme == Scheme::Https) {
        // The certificate files must exist before the service is created from options that name
        // them. The key is RSA to match the ECDHE-RSA suite below.
        authority_ = std::make_unique<TestCertificateAuthority>(folder_, std::vector<std::string>{"localhost"},
                                                                TestCertificateAuthority::KeyType::Rsa2048);
        options.tls = FakeHttpService::Tls{authority_->certificateFile(), authority_->privateKeyFile(),
                                           "ECDHE-RSA-AES128-GCM-SHA256", "TLS_AES_128_GCM_SHA256"};
    }
    service_ = std::make_unique<FakeHttpService>(options);
    service_->setResponder([this](const FakeHttpRequest& request) { return answer(request); });
}

void TestHttpServer::setRoute(const std::string& path, FakeHttpAnswer answer)
{
    // `answer` reads the same table from the server thread. Setting a path again replaces its
    // earlier answer.
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(answer);
}

FakeHttpAnswer TestHttpServer::answer(const FakeHttpRequest& request) const
{
    // Built-in routes win over the table, so a route set for "/echo" is not reached. A path with
    // another segment count, such as "/bytes" alone, falls through to the table.
    Target target(request.target);
    if (target.is("status", 2)) {
        auto code = target.number(target.segments[1]);
        if (!code)
            return notFound();
        // These answers have no body by definition.
        bool bodiless = *code == 204 || *code == 304 || (*code >= 100 && *code < 200);
        return FakeHttpAnswer::withBody(bodiless ? "" : "status " + target.segments[1], unsigned(*code));
    }
    if (target.is("redirect", 3)) {
        auto code = target.number(target.segments[1]);
        auto remaining = target.number(target.segments[2]);
        if (!code || !remaining)
            return notFound();
        if (*remaining == 0)
            return FakeHttpAnswer::withBody("arrived");
        std::string next = std::to_string(*remaining - 1);
        // For "/redirect/302/2" this is "/redirect/302/1". The relative form is "1?relative",
        // which a client resolves by replacing the last segment "2". Both query forms repeat their
        // flag so that the next hop keeps the same form; "absolute" wins when both are given.
        std::string location = "/redirect/" + target.segments[1] + "/" + next;
        if (target.has("absolute"))
            location = baseUrl() + location + "?absolute";
        else if (target.has("relative"))
            location = next + "?relative";
        FakeHttpAnswer redirect = FakeHttpAnswer::withBody("", unsigned(*code));
        redirect.headers = {{"Location", location}};
        return redirect;
    }
    if (target.is("delay", 2)) {
        FakeHttpAnswer delayed = FakeHttpAnswer::withBody("delayed");
        // A delay that is not a number counts as 0 here, not as an unknown route.
        delayed.delay = std::chrono::milliseconds(target.number(target.segments[1]).value_or(0));
        return delayed;
    }
    if (target.is("stall", 1)) {
        FakeHttpAnswer stall = FakeHttpAnswer::withPatternBody(target.parameter("length", 1000));
        stall.stallAfterBodyBytes = target.parameter("after", 0);
        return stall;
    }
    if (target.is("bytes", 2)) {
        auto size = target.number(target.segments[1]);
        auto type = target.query.find("type");
        return size ? FakeHttpAnswer::withPatternBody(*size, type == target.query.end() ? "application/octet-stream" : type->second)
                    : notFound();
    }
    if (target.is("gzip", 2)) {
        auto size = target.number(target.segments[1]);
        if (!size)
            return notFound();
        FakeHttpAnswer compressed = FakeHttpAnswer::withBody(gzip(FakeHttpAnswer::patternText(0, size_t(*size))));
        compressed.headers = {{"Content-Type", "application/octet-stream"}, {"Content-Encoding", "gzip"}};
        return compressed;
    }
    if (target.is("echo", 1)) {
        FakeHttpAnswer echo = FakeHttpAnswer::withBody(request.body);
        echo.headers = {{"X-Echo-Method", request.method}};
        if (auto type = request.header("Content-Type"))
            echo.headers.emplace_back("Content-Type", *type);
        return echo;
    }
    if (target.is("lying-length", 1)) {
        FakeHttpAnswer lying = FakeHttpAnswer::withBody("short");
        // The declared length is far more than the five bytes of "short", so a client sees the
        // body end early.
        lying.headers = {{"Content-Length", std::to_string(kLyingLength)}, {"Connection", "close"}};
        return lying;
    }
    // The lock is taken only here because the built-in routes do not touch the table. The answer
    // is copied out before the lock is released.
    std::lock_guard lock(mutex_);
    auto route = routes_.find(target.path);
    return route == routes_.end() ? notFound() : route->second;
}

// Wraps a raw deflate stream in the ten-byte gzip header and an eight-byte trailer. The header's
// length is passed explicitly because it contains zero bytes, which would end a C string early.
std::string TestHttpServer::gzip(const std::string& bytes)
{
    namespace zlib = boost::beast::zlib;
    zlib::deflate_stream deflater;
    deflater.reset(6, 15, 8, zlib::Strategy::normal);
    // Room for the worst case lets a single finishing write produce the whole stream; the buffer
    // is then cut to the bytes really written.
    std::string deflated(deflater.upper_bound(bytes.size()), '\0');
    zlib::z_params params;
    params.next_in = bytes.data();
    params.avail_in = bytes.size();
    params.next_out = deflated.data();
    params.avail_out = deflated.size();
    boost::system::error_code error;
    deflater.write(params, zlib::Flush::finish, error);
    deflated.resize(params.total_out);

    boost::crc_32_type crc;
    // The checksum covers the original bytes, not the compressed ones.
    crc.process_bytes(bytes.data(), bytes.size());
    // Magic, deflate, no flags, no time, no extra flags, unknown system.
    const std::string header("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    // The gzip trailer holds the checksum, then the original length modulo 2^32, which is what the
    // cast keeps.
    return header + deflated + littleEndian32(crc.checksum()) + littleEndian32(uint32_t(bytes.size()));
}

}  // namespace zt::test
