#include <benchmark/benchmark.h>
#include <msgpack/pack.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "Core/ObjectMapping/ZTModel.h"
#include "Core/ObjectMapping/ZTSerializer.h"

// A batch of the SDK's most frequent event: 1000 log lines of about 200 bytes on the wire each,
// written through the serializer and, for comparison, with msgpack-c's packer directly. Both keep
// their buffer from batch to batch, so neither figure depends on the allocator's state left by
// what ran before.

namespace {

constexpr size_t kBatchSize = 1000;

const char* levelName(uint64_t level)
{
    static constexpr std::array<const char*, 5> kNames{"debug", "info", "warn", "error", "assert"};
    return level >= 3 && level <= 7 ? kNames[level - 3] : "verbose";
}

struct LogEvent final : ZTModel<LogEvent, "ZTLogEvent"> {
    std::string message;
    uint64_t level = 2;
    std::optional<std::string> tag;
    std::string sourceType = "system";

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
            m.map("message", &Self::message);
            m.map("sourceType", &Self::sourceType);
            m.map("level", &Self::level, nullptr, [](const zentari::platform::Value& level) {
                return zentari::platform::Value(levelName(level.uint64().value_or(0)));
            });
            m.map("tag", &Self::tag);
        });
    }
};

std::vector<std::shared_ptr<const LogEvent>> eventBatch()
{
    std::vector<std::shared_ptr<const LogEvent>> events;
    for (size_t i = 0; i < kBatchSize; ++i) {
        auto event = std::make_shared<LogEvent>();
        event->message = "2026-12-17 10:24:23.123 demo-host[4242:77] GET https://api.example.org/v2/items?page=" +
                         std::to_string(i) + " finished with status 200 after 37 ms, 18234 bytes received, cache miss";
        event->level = 2 + i % 6;
        if (i % 3)
            event->tag = "network";
        if (i % 5 == 0)
            event->sourceType = "user";
        events.push_back(std::move(event));
    }
    return events;
}

int appendToVector(void* data, const char* bytes, size_t count)
{
    auto& buffer = *static_cast<std::vector<uint8_t>*>(data);
    buffer.insert(buffer.end(), bytes, bytes + count);
    return 0;
}

void packString(msgpack_packer& packer, const std::string& text)
{
    msgpack_pack_str_with_body(&packer, text.data(), text.size());
}

// Into a buffer the caller keeps from batch to batch, as the writer keeps its own.
void packDirectly(const std::vector<std::shared_ptr<const LogEvent>>& events, std::vector<uint8_t>& buffer)
{
    buffer.clear();
    msgpack_packer packer;
    msgpack_packer_init(&packer, &buffer, appendToVector);
    msgpack_pack_array(&packer, events.size());
    for (const auto& event : events) {
        msgpack_pack_map(&packer, 4);
        packString(packer, "message");
        packString(packer, event->message);
        packString(packer, "sourceType");
        packString(packer, event->sourceType);
        packString(packer, "level");
        const char* level = levelName(event->level);
        msgpack_pack_str_with_body(&packer, level, strlen(level));
        packString(packer, "tag");
        if (event->tag)
            packString(packer, *event->tag);
        else
            msgpack_pack_nil(&packer);
    }
}

// As the batch is sent: one array, each event a map written with a fresh mapping of its class.
std::shared_ptr<const zentari::platform::Bytes> serialized(ZTSerializer& serializer, const std::vector<std::shared_ptr<const LogEvent>>& events)
{
    serializer.writer()->beginWrite();
    serializer.writer()->appendArrayOfSize(events.size());
    for (const auto& event : events) {
        if (!serializer.serialize(*event, event->classMapping(), nullptr))
            return nullptr;
    }
    return serializer.writer()->result();
}

void BM_SerializeEventBatch(benchmark::State& state)
{
    auto events = eventBatch();
    ZTSerializer serializer;
    size_t bytes = 0;
    for (auto _ : state) {
        auto result = serialized(serializer, events);
        bytes = result->size();
        benchmark::DoNotOptimize(result->data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * events.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["bytes_per_event"] = double(bytes) / double(events.size());
}
BENCHMARK(BM_SerializeEventBatch);

void BM_PackEventBatchDirectly(benchmark::State& state)
{
    auto events = eventBatch();
    std::vector<uint8_t> buffer;
    size_t bytes = 0;
    for (auto _ : state) {
        packDirectly(events, buffer);
        bytes = buffer.size();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * events.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_PackEventBatchDirectly);

// As each message is made today: a new serializer (with its writer and transformer) per event,
// its map then appended byte for byte into the batch.
void BM_SerializeEventsOneByOne(benchmark::State& state)
{
    auto events = eventBatch();
    ZTMessagePackWriter batch;
    for (auto _ : state) {
        batch.beginWrite();
        batch.appendArrayOfSize(events.size());
        for (const auto& event : events) {
            ZTSerializer serializer;
            ZTResult result = serializer.serialize(*event, event->classMapping());
            batch.appendRawBytes(result.data()->data(), result.data()->size());
        }
        benchmark::DoNotOptimize(batch.result()->data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * events.size()));
}
BENCHMARK(BM_SerializeEventsOneByOne);

void BM_ReadEventBatch(benchmark::State& state)
{
    ZTSerializer serializer;
    zentari::platform::Bytes message = *serialized(serializer, eventBatch());
    for (auto _ : state) {
        ZTMessagePackReader reader(message);
        benchmark::DoNotOptimize(reader.readObject());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kBatchSize));
    state.SetBytesProcessed(int64_t(state.iterations() * message.size()));
}
BENCHMARK(BM_ReadEventBatch);

}  // namespace

BENCHMARK_MAIN();
