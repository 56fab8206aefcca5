#include <benchmark/benchmark.h>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "platform/values/Map.h"

namespace {

// An outgoing message as the SDK sends it most: an HTTP event inside its envelope.
zentari::platform::Value typicalEvent()
{
    using zentari::platform::Array;
    using zentari::platform::Map;
    Map headers{{"Accept", "application/json"},
                {"Content-Type", "application/json; charset=utf-8"},
                {"User-Agent", "demo-host/1.0 (Linux x86_64)"},
                {"Cache-Control", "no-cache"}};
    Map request{{"url", "https://api.example.org/v2/items?page=3&limit=50"},
                {"method", "GET"},
                {"headers", headers},
                {"body", zentari::platform::Bytes(512, 0x7b)}};
    Map response{{"statusCode", 200u},
                 {"headers", headers},
                 {"body", zentari::platform::Bytes(2048, 0x5b)},
                 {"mimeType", "application/json"}};
    Map payload{{"id", "7f3c9a2e-4b1d-4e8a-9c0f-1a2b3c4d5e6f"},
                {"request", request},
                {"response", response},
                {"startTime", 1734567890123u},
                {"duration", 0.2375},
                {"bytesSent", 512u},
                {"bytesReceived", 2048u},
                {"redirects", Array{}},
                {"error", zentari::platform::Value::null()},
                {"cached", false}};
    return Map{{"type", 10u}, {"id", "http-monitor.request"}, {"timestamp", 1734567890123u}, {"payload", payload}};
}

void BM_WriteEvent(benchmark::State& state)
{
    zentari::platform::Value event = typicalEvent();
    ZTMessagePackWriter writer;
    size_t bytes = 0;
    for (auto _ : state) {
        writer.beginWrite();
        writer.appendObject(event);
        bytes = writer.result()->size();
        benchmark::DoNotOptimize(writer.result()->data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["message_bytes"] = double(bytes);
}
BENCHMARK(BM_WriteEvent);

void BM_ReadEvent(benchmark::State& state)
{
    ZTMessagePackWriter writer;
    writer.beginWrite();
    writer.appendObject(typicalEvent());
    zentari::platform::Bytes message = *writer.result();
    for (auto _ : state) {
        ZTMessagePackReader reader(message);
        benchmark::DoNotOptimize(reader.readObject());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations() * message.size()));
}
BENCHMARK(BM_ReadEvent);

}  // namespace

BENCHMARK_MAIN();
