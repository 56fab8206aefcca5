#include "Core/MessageProcessing/MessageQueue/ZTMessageQueueIntake.h"

namespace {

size_t shardIndexOfThisThread()
{
    static std::atomic<size_t> nextIndex{0};
    thread_local const size_t index = nextIndex.fetch_add(1, std::memory_order_relaxed);
    return index;
}

}  // namespace

ZTMessageQueueIntake::Shard& ZTMessageQueueIntake::shardOfThisThread()
{
    return shards_[shardIndexOfThisThread() % kShards];
}

bool ZTMessageQueueIntake::put(std::shared_ptr<ZTMessage> message, bool& wantsTake)
{
    wantsTake = false;
    if (refusing_.load(std::memory_order_acquire))
        return false;
    Shard& shard = shardOfThisThread();
    std::lock_guard lock(shard.mutex);
    shard.entries.push_back({epoch_.load(std::memory_order_acquire), std::move(message)});
    wantsTake = shard.entries.size() >= kPutsPerTake;
    return true;
}

void ZTMessageQueueIntake::registerEmptying(Operation::Kind kind)
{
    std::lock_guard lock(emptyingMutex_);
    emptyings_.push_back({epoch_.fetch_add(1, std::memory_order_acq_rel), kind});
    ++pendingEmptyings_;
    refusing_.store(false, std::memory_order_release);
}

std::vector<ZTMessageQueueIntake::Operation> ZTMessageQueueIntake::take()
{
    std::vector<Emptying> emptyings;
    std::array<std::vector<Entry>, kShards> entries;
    size_t count = 0;
    {
        // No emptying registers while the shards are emptied, so every put taken carries at most the
        // epoch of the next emptying still to come, and belongs before it.
        std::lock_guard lock(emptyingMutex_);
        emptyings.swap(emptyings_);
        for (size_t i = 0; i < kShards; ++i) {
            std::lock_guard shardLock(shards_[i].mutex);
            entries[i].swap(shards_[i].entries);
            count += entries[i].size();
        }
    }
    std::vector<Operation> operations;
    operations.reserve(count + emptyings.size());
    std::array<size_t, kShards> next{};
    auto takePutsUpTo = [&](uint64_t epoch) {
        for (size_t i = 0; i < kShards; ++i)
            for (; next[i] < entries[i].size() && entries[i][next[i]].epoch <= epoch; ++next[i])
                operations.push_back({Operation::Kind::Put, std::move(entries[i][next[i]].message)});
    };
    for (const auto& emptying : emptyings) {
        takePutsUpTo(emptying.epoch);
        operations.push_back({emptying.kind, nullptr});
    }
    takePutsUpTo(UINT64_MAX);
    return operations;
}

void ZTMessageQueueIntake::queueBecameFull()
{
    std::lock_guard lock(emptyingMutex_);
    if (pendingEmptyings_ == 0)
        refusing_.store(true, std::memory_order_release);
}

void ZTMessageQueueIntake::emptyingCarriedOut()
{
    std::lock_guard lock(emptyingMutex_);
    --pendingEmptyings_;
}
