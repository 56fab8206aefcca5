#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/MessageProcessing/MessageGateway/ZTMessageGateway.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTLZ4Compressor.h"
#include "Core/Protocol/MessageCodec/ZTMessagesBatchPayload.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"

// The event path as a monitor drives it: sendEventWithMonitorId on host threads, the message queue,
// the batch, serialization and LZ4, up to frames handed to a controller that only counts them. Each
// host thread has a channel group of its own and flushes it after every 1000 events (what the
// one-second timer does), so no event is refused. Beside it, LZ4 alone on the same batch bodies.

namespace {

constexpr size_t kEventsPerFlush = ZTMessageQueue::kMaximumMessagesPerGroup;

// A console line of an application: a time stamp, a source, and words drawn from a small
// vocabulary with numbers among them, so that LZ4 finds the repetition real logs have and no more.
std::string logLine(size_t index)
{
    static constexpr const char* kWords[] = {"GET", "POST", "request", "finished", "with", "status", "after", "ms", "bytes",
                                             "received", "cache", "miss", "hit", "user", "session", "token", "refresh",
                                             "database", "query", "rows", "returned", "view", "loaded", "image", "decoded",
                                             "https://api.example.org/v2/items", "retrying", "timeout", "connection", "opened"};
    uint64_t state = 0x9e3779b97f4a7c15ull * (index + 1);
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::string line = "2026-12-17 10:24:" + std::to_string(10 + index % 50) + "." + std::to_string(100 + next() % 900) +
                       " demo-host[4242:" + std::to_string(next() % 100) + "]";
    while (line.size() < 160) {
        uint64_t pick = next();
        line += ' ';
        line += pick % 4 ? kWords[pick % std::size(kWords)] : std::to_string(pick % 100000);
    }
    return line;
}

// A console line as the log monitor sends it, about 200 bytes on the wire.
class LogLineEvent final : public ZTModel<LogLineEvent, "ZTLogEvent">, public ZTPayloadInfoProtocol {
public:
    explicit LogLineEvent(size_t index) : message(logLine(index)), level(2 + index % 6)
    {
        if (index % 3)
            tag = "network";
    }
    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
            m.map("message", &Self::message);
            m.map("sourceType", &Self::sourceType);
            m.map("level", &Self::level);
            m.map("tag", &Self::tag);
        });
    }
    std::string payloadId() const override { return "log"; }

    std::string message;
    uint64_t level;
    std::optional<std::string> tag;
    std::string sourceType = "system";
};

std::vector<std::shared_ptr<const ZTSerializable>> eventPool()
{
    std::vector<std::shared_ptr<const ZTSerializable>> events;
    for (size_t i = 0; i < kEventsPerFlush; ++i)
        events.push_back(std::make_shared<LogLineEvent>(i));
    return events;
}

const std::vector<std::shared_ptr<const ZTSerializable>>& events()
{
    static const auto pool = eventPool();
    return pool;
}

// The body LZ4 compresses for one flushed group of the pool's events.
const zentari::platform::Bytes& batchBody()
{
    static const zentari::platform::Bytes body = [] {
        std::vector<ZTMessage> messages;
        for (const auto& event : events())
            messages.emplace_back(ZTMessageTypeEvent, "logs.log", event, zentari::platform::Array{}, 1734567890123);
        return *ZTMessagesBatchPayload(std::move(messages)).payloadData();
    }();
    return body;
}

class CountingController : public ZTSessionConnectionControllerProtocol {
public:
    bool sessionAvailable() const override { return true; }
    bool sessionRequiresCompression() const override { return true; }
    int64_t sessionID() const override { return 1; }
    bool sendData(std::shared_ptr<const zentari::platform::Bytes> data) override
    {
        frames.fetch_add(1, std::memory_order_relaxed);
        bytes.fetch_add(data->size(), std::memory_order_relaxed);
        return true;
    }
    void setDelegate(std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate() const override { return delegate_; }

    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> bytes{0};

private:
    std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate_;
};

// One gateway for the whole run, as in the SDK; its own timer never fires during a benchmark.
struct Pipeline {
    Pipeline()
    {
        auto registry = std::make_shared<ZTRequestRegistry>();
        auto options = ZTMessageGateway::Options::standard();
        options.flushInterval = std::chrono::hours(24);
        gateway = ZTMessageGateway::make(queue, std::make_shared<ZTMessageStorage>(),
                                         std::make_shared<ZTMessageCodec>(registry, ZTDataCompressor::compressor()), controller,
                                         std::make_shared<ZTRequestRouter>(registry), std::make_shared<ZTCounter>(), options);
        gateway->sessionControllerDidOpenConnection(*controller);
        sender = std::make_unique<ZTEventSender>(gateway);
    }
    // Waits until everything handed over so far has left as frames.
    void drain() const { queue->eventsQueue()->sync([] {}); }

    std::shared_ptr<CountingController> controller = std::make_shared<CountingController>();
    std::shared_ptr<ZTMessageQueue> queue = ZTMessageQueue::make();
    std::shared_ptr<ZTMessageGateway> gateway;
    std::unique_ptr<ZTEventSender> sender;
};

Pipeline& pipeline()
{
    static Pipeline* shared = new Pipeline;
    return *shared;
}

double percentile(std::vector<double>& samples, double fraction)
{
    if (samples.empty())
        return 0;
    auto at = samples.begin() + static_cast<std::ptrdiff_t>(fraction * double(samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

// What one call costs the host's thread: each call timed on its own, the flush between groups not.
void BM_HostThreadCostPerEvent(benchmark::State& state)
{
    Pipeline& path = pipeline();
    // Events of this thread's own, as a monitor makes a new one for each call.
    const auto pool = eventPool();
    zentari::platform::Array channels{int64_t(state.thread_index())};
    std::vector<double> samples;
    size_t sent = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        path.sender->sendEventWithMonitorId("logs", pool[sent % kEventsPerFlush], channels);
        auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed * 1e9);
        if (++sent % kEventsPerFlush == 0)
            path.queue->flush();
    }
    path.queue->flush();
    state.counters["median_ns"] = benchmark::Counter(percentile(samples, 0.5), benchmark::Counter::kAvgThreads);
    state.counters["p99_ns"] = benchmark::Counter(percentile(samples, 0.99), benchmark::Counter::kAvgThreads);
    state.SetItemsProcessed(int64_t(state.iterations()));
    if (state.thread_index() == 0)
        path.drain();
}
BENCHMARK(BM_HostThreadCostPerEvent)->UseManualTime()->Threads(1)->Threads(8);

// Events through to frames: each thread sends a group and flushes it, and before it flushes the next
// one waits until the frame of the one before has been handed to the controller. So the host's
// thread and the events queue work side by side, and the time includes batching, serialization and
// LZ4 of every group but the last.
void BM_EventPath(benchmark::State& state)
{
    Pipeline& path = pipeline();
    const auto pool = eventPool();
    zentari::platform::Array channels{int64_t(state.thread_index())};
    auto delivered = std::make_shared<std::atomic<uint64_t>>(0);
    uint64_t flushed = 0;
    auto waitForDeliveries = [&](uint64_t count) {
        while (delivered->load(std::memory_order_acquire) < count)
            std::this_thread::yield();
    };
    uint64_t framesBefore = path.controller->frames.load(), bytesBefore = path.controller->bytes.load();
    for (auto _ : state) {
        for (const auto& event : pool)
            path.sender->sendEventWithMonitorId("logs", event, channels);
        waitForDeliveries(flushed);
        path.queue->flush();
        path.queue->eventsQueue()->async([delivered] { delivered->fetch_add(1, std::memory_order_release); });
        ++flushed;
    }
    waitForDeliveries(flushed);
    state.SetItemsProcessed(int64_t(state.iterations() * kEventsPerFlush));
    state.SetBytesProcessed(int64_t(state.iterations() * batchBody().size()));
    if (state.thread_index() == 0) {
        double frames = double(path.controller->frames.load() - framesBefore);
        state.counters["frame_bytes"] = frames > 0 ? double(path.controller->bytes.load() - bytesBefore) / frames : 0;
    }
}
BENCHMARK(BM_EventPath)->UseRealTime()->Threads(1)->Threads(8);

// LZ4 alone on the same batch body.
void BM_LZ4Alone(benchmark::State& state)
{
    const zentari::platform::Bytes& body = batchBody();
    ZTLZ4Compressor lz4;
    size_t compressed = 0;
    for (auto _ : state) {
        auto block = lz4.compressData(body);
        compressed = block->size();
        benchmark::DoNotOptimize(block->data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kEventsPerFlush));
    state.SetBytesProcessed(int64_t(state.iterations() * body.size()));
    state.counters["body_bytes"] = double(body.size());
    state.counters["block_bytes"] = double(compressed);
}
BENCHMARK(BM_LZ4Alone);

}  // namespace

BENCHMARK_MAIN();
