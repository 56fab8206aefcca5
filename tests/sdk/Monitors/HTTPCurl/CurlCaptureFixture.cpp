#include "tests/sdk/Monitors/HTTPCurl/CurlCaptureFixture.h"

#include <zlib.h>

#include "Core/Protocol/MessageCodec/ZTMessage.h"

namespace zt::test {

std::string gzipped(const std::string& text)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, uLong(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

namespace {

FakeHttpAnswer answer(unsigned status, HeaderFields headers, std::string body)
{
    FakeHttpAnswer made = FakeHttpAnswer::withBody(std::move(body), status);
    made.headers = std::move(headers);
    return made;
}

FakeHttpAnswer route(const FakeHttpRequest& request)
{
    const std::string& path = request.target;
    if (path == "/ok")
        return answer(200, {{"Content-Type", "text/plain"}, {"X-Answer", "yes"}}, "hello");
    if (path == "/echo")
        return answer(200, {{"Content-Type", "application/octet-stream"}}, request.body);
    if (path == "/redirect")
        return answer(302, {{"Location", "/ok"}}, "");
    if (path == "/gzip")
        return answer(200, {{"Content-Type", "text/plain"}, {"Content-Encoding", "gzip"}}, gzipped(std::string(4000, 'z')));
    if (path == "/large")
        return FakeHttpAnswer::withPatternBody(300000);
    if (path == "/huge")
        return FakeHttpAnswer::withPatternBody(32ull * 1024 * 1024 + 1);
    if (path == "/hang")
        return FakeHttpAnswer::hanging();
    return FakeHttpAnswer::withBody("missing", 404);
}

}  // namespace

CurlCaptureTest::CurlCaptureTest()
{
    zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Caches, processCaches().path());
    server_.setResponder(route);
    monitor_->initWithArguments({});
    monitor_->setEventSender(sender_);
    monitor_->setSanitizer(hostFilter_);
    monitor_->start();
    clearSent();
}

CurlCaptureTest::~CurlCaptureTest()
{
    monitor_->stop();
    zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Caches, "");
}

HostTransfer CurlCaptureTest::perform(const std::string& path, const std::function<void(CURL*)>& configure)
{
    HostTransfer transfer;
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url(path).c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &keepBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer.body);
    if (configure)
        configure(handle);
    transfer.result = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &transfer.status);
    curl_easy_cleanup(handle);
    return transfer;
}

std::vector<zentari::platform::Value> CurlCaptureTest::sent(const std::string& messageId)
{
    std::lock_guard lock(gateway_->mutex);
    std::vector<zentari::platform::Value> wires;
    for (const auto& message : gateway_->messages)
        if (message->messageId() == messageId)
            wires.push_back(wireForm(*message->payload()));
    return wires;
}

std::vector<WireExchange> CurlCaptureTest::exchangesTo(const std::string& target)
{
    std::vector<zentari::platform::Value> responses = sent("http.http-response");
    std::vector<WireExchange> exchanges;
    for (const zentari::platform::Value& request : sent("http.http-request")) {
        if (request["request"]["url"] != zentari::platform::Value(target))
            continue;
        WireExchange exchange{request["request"], zentari::platform::Value()};
        for (const zentari::platform::Value& response : responses)
            if (response["response"]["requestUid"] == request["request"]["uid"])
                exchange.response = response["response"];
        exchanges.push_back(std::move(exchange));
    }
    return exchanges;
}

void CurlCaptureTest::clearSent()
{
    std::lock_guard lock(gateway_->mutex);
    gateway_->messages.clear();
}

}  // namespace zt::test
