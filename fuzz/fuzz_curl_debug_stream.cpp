// What libcurl's debug callback shows of a transfer, and the body the host's write callback takes,
// in any order and shape, through the exchange that turns them into records: the answer side comes
// from a server, so none of it may crash or grow without bound.
//
// Input: records of one kind byte (0-6 a debug information type, 7 body bytes the host accepted),
// a length byte, then that many bytes; a last lone byte chooses success or a libcurl failure.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Monitors/HTTP/Curl/ZTCurlExchange.h"

namespace {

class CountingRecorder final : public ZTNetworkRecorder {
public:
    void recordRequestWillBeSentWithRequestID(const std::string& id, const zentari::platform::HttpRequest& request,
                                              const std::optional<zentari::platform::HttpResponse>&) override
    {
        seen += id.size() + request.headers.fields().size() + (request.body ? request.body->size() : 0);
    }
    void recordRequestRepeatedWithRequestID(const std::string& id, const zentari::platform::HttpRequest&) override { seen += id.size(); }
    void recordResponseReceivedWithRequestID(const std::string&, const zentari::platform::HttpResponse& response) override
    {
        seen += response.headers.fields().size() + size_t(response.statusCode);
    }
    void recordDataReceivedWithRequestID(const std::string&, int64_t) override {}
    void recordLoadingFinishedWithRequestID(const std::string&, const std::optional<zentari::platform::Bytes>& body) override
    {
        seen += body ? body->size() : 0;
    }
    void recordLoadingFailedWithRequestID(const std::string&, const zentari::platform::Error& error) override { seen += size_t(-error.code()); }
    void recordMechanism(const std::string&, const std::string&) override {}
    void recordMetrics(const ZTHTTPTaskMetrics& metrics, const std::string&) override { seen += metrics.transactionMetrics.size(); }
    size_t seen = 0;
};

size_t acceptAll(char*, size_t size, size_t count, void*)
{
    return size * count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CURL* handle = curl_easy_init();
    if (!handle)
        return 0;
    auto options = std::make_shared<ZTCurlHostOptions>();
    options->writeFunction = &acceptAll;
    auto recorder = std::make_shared<CountingRecorder>();
    ZTCurlExchange exchange(handle, options, recorder);
    size_t at = 0;
    while (at + 2 <= size) {
        uint8_t kind = data[at] % 8;
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        auto* bytes = reinterpret_cast<char*>(const_cast<uint8_t*>(data + at));
        if (kind == 7)
            ZTCurlExchange::onWrite(bytes, 1, length, &exchange);
        else
            ZTCurlExchange::onDebug(handle, static_cast<curl_infotype>(kind), bytes, length, &exchange);
        at += length;
    }
    exchange.finish(at < size && data[at] % 2 ? CURLE_RECV_ERROR : CURLE_OK);
    return 0;
}
