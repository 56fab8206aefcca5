#include <benchmark/benchmark.h>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTMessageCodec.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/ZTRequest.h"
#include "platform/values/Map.h"

namespace {

// An event shaped like a captured HTTP response: a handful of attributes, headers, timings.
class HttpLikeEvent final : public ZTModel<HttpLikeEvent, "HttpLikeEvent"> {
public:
    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
            m.map("requestUid", &Self::requestUid);
            m.map("code", &Self::code);
            m.map("headers", &Self::headers);
            m.map("protocol", &Self::protocol);
            m.map("tookMs", &Self::tookMs);
            m.map("size", &Self::size);
            m.map("timings.requestDuration", &Self::requestDuration);
            m.map("timings.responseDuration", &Self::responseDuration);
        });
    }
    std::string requestUid = "7F3C9A2E-4B1D-4E8A-9C0F-1A2B3C4D5E6F";
    uint64_t code = 200;
    zentari::platform::Map headers{{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-cache"},
                          {"Content-Length", "2048"}, {"Server", "nginx"}};
    std::string protocol = "http/1.1";
    double tookMs = 23.75;
    uint64_t size = 2048;
    double requestDuration = 1250000;
    double responseDuration = 21000000;
};

class BenchRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("file-system.list-items"); }
    explicit BenchRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};

std::shared_ptr<ZTRequestRegistry> registry()
{
    auto made = std::make_shared<ZTRequestRegistry>();
    made->registerRequestClass(ZTRequestClass::of<BenchRequest>());
    return made;
}

const ZTMessageCodec& codec()
{
    static const ZTMessageCodec made(registry(), ZTDataCompressor::compressor());
    return made;
}

std::vector<ZTMessage> events(size_t count)
{
    std::vector<ZTMessage> made;
    for (size_t i = 0; i < count; ++i)
        made.emplace_back(ZTMessageTypeEvent, "http.response", std::make_shared<HttpLikeEvent>(), zentari::platform::Array{},
                          1734567890123 + int64_t(i));
    return made;
}

// The body of a request as the service writes it.
class RequestBody final : public ZTModel<RequestBody, "RequestBody"> {
public:
    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
            m.map("id", &Self::id);
            m.map("payload", &Self::payload);
        });
    }
    std::string id = "file-system.list-items";
    zentari::platform::Map payload{{"id", 4711u}, {"data", zentari::platform::Map{{"path", "~/Documents"}}}, {"hash", "9f86d081"}};
};

// A frame the service would send: a request body under the given compression.
zentari::platform::Bytes requestFrame(ZTCompressionType compression)
{
    ZTMessage message(ZTMessageTypeRequest, "file-system.list-items", std::make_shared<RequestBody>(), {zentari::platform::Value(3u)}, 0);
    message.setCompressionType(compression);
    return *codec().encodeMessage(message);
}

void BM_EncodeBatch(benchmark::State& state)
{
    auto batchEvents = events(static_cast<size_t>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        auto batch = ZTMessage::batchMessageWithMessages(batchEvents);
        batch->setSequenceID(1);
        batch->setCompressionType(ZTCompressionTypeLZ4);
        auto frame = codec().encodeMessage(*batch);
        bytes = frame->size();
        benchmark::DoNotOptimize(frame);
    }
    state.counters["frame_bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncodeBatch)->Arg(1)->Arg(50)->Arg(1000);

void BM_DecodeRequest(benchmark::State& state)
{
    zentari::platform::Bytes frame = requestFrame(static_cast<ZTCompressionType>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(codec().decodeData(frame));
}
BENCHMARK(BM_DecodeRequest)->Arg(ZTCompressionTypeNone)->Arg(ZTCompressionTypeLZ4)->Arg(ZTCompressionTypeZSTD);

}  // namespace
BENCHMARK_MAIN();
