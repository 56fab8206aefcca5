#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Core/Protocol/MessageCodec/ZTMessage.h"

// The hand-over from any number of threads to the message queue's serial events queue: puts, and the
// flushes and resets that empty the queue. A put takes the lock of one of several shards (each
// thread keeps to one), so host threads seldom meet; flushes and resets are rare and take a lock of
// their own. Each put is tagged with the number of emptyings registered before it, which lets take()
// restore the one order that matters: every put before the emptying that followed it, and each
// thread's puts in the order it made them. Messages travel by value in buffers that go back to the
// shards once taken, so a put allocates nothing on the host's thread once its shard has grown.
class ZTMessageQueueIntake {
public:
    // Once a shard holds this many puts, the events queue is asked to take them.
    static constexpr size_t kPutsPerTake = 256;
    static constexpr size_t kShards = 16;

    // A taken buffer that grew past this many puts is let go rather than handed back to its shard,
    // so a burst does not leave every shard holding room for it (a shard is taken at about
    // kPutsPerTake).
    static constexpr size_t kMaximumKeptPuts = 4 * kPutsPerTake;

    struct Operation {
        enum class Kind { Put, Flush, Reset };
        Kind kind;
        // A put's message, which the caller may move from; valid until the next take.
        ZTMessage* message;
    };

    // False when the put is sure to be refused (nothing was handed over). wantsTake is set when
    // enough puts wait for the events queue to take them now.
    bool put(ZTMessage message, bool& wantsTake);
    void flush() { registerEmptying(Operation::Kind::Flush); }
    void reset() { registerEmptying(Operation::Kind::Reset); }

    // Everything handed over so far, in order; valid until the next take. On the events queue only.
    const std::vector<Operation>& take();

    // What the events queue reports: the queue refuses every put now, and an emptying it took has
    // been carried out. While the queue refuses and no emptying is on its way, puts stop here.
    void queueBecameFull();
    void emptyingCarriedOut();

private:
    struct Entry {
        uint64_t epoch;
        ZTMessage message;
    };
    struct alignas(64) Shard {
        std::mutex mutex;
        std::vector<Entry> entries;
    };
    struct Emptying {
        uint64_t epoch;
        Operation::Kind kind;
    };

    void registerEmptying(Operation::Kind kind);
    Shard& shardOfThisThread();
    // Empties the buffers of the last take, so that they can go back to the shards.
    void recycleTaken();

    std::array<Shard, kShards> shards_;
    // Emptyings registered so far; a put made after the n-th emptying carries n.
    std::atomic<uint64_t> epoch_{0};
    std::atomic<bool> refusing_{false};

    std::mutex emptyingMutex_;
    std::vector<Emptying> emptyings_;
    // Registered and not yet carried out, taken or not.
    size_t pendingEmptyings_ = 0;

    // What the last take handed out; on the events queue only.
    std::array<std::vector<Entry>, kShards> taken_;
    std::vector<Emptying> takenEmptyings_;
    std::vector<Operation> operations_;
};
