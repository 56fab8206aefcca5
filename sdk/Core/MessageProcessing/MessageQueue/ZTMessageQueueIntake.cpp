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

bool ZTMessageQueueIntake::put(ZTMessage message, bool& wantsTake)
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

void ZTMessageQueueIntake::recycleTaken()
{
    for (auto& entries : taken_) {
        if (entries.capacity() > kMaximumKeptPuts)
            std::vector<Entry>().swap(entries);
        else
            entries.clear();
    }
    takenEmptyings_.clear();
    operations_.clear();
}

const std::vector<ZTMessageQueueIntake::Operation>& ZTMessageQueueIntake::take()
{
    recycleTaken();
    size_t count = 0;
    {
        // No emptying registers while the shards are emptied, so every put taken carries at most the
        // epoch of the next emptying still to come, and belongs before it.
        std::lock_guard lock(emptyingMutex_);
        takenEmptyings_.swap(emptyings_);
        for (size_t i = 0; i < kShards; ++i) {
            std::lock_guard shardLock(shards_[i].mutex);
            taken_[i].swap(shards_[i].entries);
            count += taken_[i].size();
        }
    }
    operations_.reserve(count + takenEmptyings_.size());
    std::array<size_t, kShards> next{};
    auto takePutsUpTo = [&](uint64_t epoch) {
        for (size_t i = 0; i < kShards; ++i)
            for (; next[i] < taken_[i].size() && taken_[i][next[i]].epoch <= epoch; ++next[i])
                operations_.push_back({Operation::Kind::Put, &taken_[i][next[i]].message});
    };
    for (const auto& emptying : takenEmptyings_) {
        takePutsUpTo(emptying.epoch);
        operations_.push_back({emptying.kind, nullptr});
    }
    takePutsUpTo(UINT64_MAX);
    return operations_;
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
