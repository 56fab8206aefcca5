#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// A value that threads read on hot paths (hooks in the host's calls) and that is replaced rarely.
// A read does not touch a reference count or a lock that every reader shares: it marks a counter
// on a cache line of its thread's own (one of kSlots, picked per thread), reads the pointer and
// unmarks the counter. A replacement publishes the new value, then waits until every counter has
// been seen clear once, so no read can still use the old value when it is let go.
//
// Reads never wait. A replacement waits only for reads in progress; it must not be made from
// inside a read of the same pointer.
template <class T>
class ZTReadMostlyPointer {
public:
    static constexpr size_t kSlots = 64;

    ZTReadMostlyPointer() = default;
    ZTReadMostlyPointer(const ZTReadMostlyPointer&) = delete;
    ZTReadMostlyPointer& operator=(const ZTReadMostlyPointer&) = delete;
    ~ZTReadMostlyPointer() = default;

    // Calls use(T*) with the current value, nullptr when there is none, and gives back its result.
    // The value stays alive until use returns.
    template <class Use>
    decltype(auto) read(Use&& use) const
    {
        Slot& slot = slots_[slotOfThisThread()];
        slot.readers.fetch_add(1, std::memory_order_seq_cst);
        struct Leave {
            Slot& slot;
            ~Leave() { slot.readers.fetch_sub(1, std::memory_order_release); }
        } leave{slot};
        return std::forward<Use>(use)(current_.load(std::memory_order_seq_cst));
    }

    bool empty() const { return current_.load(std::memory_order_acquire) == nullptr; }

    // Replaces the value once every read that could see the old one has ended, and hands the old
    // one back, so the caller chooses where it is let go.
    std::shared_ptr<T> reset(std::shared_ptr<T> value = nullptr)
    {
        std::lock_guard lock(writerMutex_);
        std::shared_ptr<T> old = std::exchange(owner_, std::move(value));
        current_.store(owner_.get(), std::memory_order_seq_cst);
        waitForReadsInProgress();
        return old;
    }

private:
    struct alignas(64) Slot {
        std::atomic<uint64_t> readers{0};
    };

    // A read that marked its counter before the new value was published may hold the old one; one
    // that marks it later reads the new one. So a counter seen clear once has no old read left.
    void waitForReadsInProgress() const
    {
        for (const Slot& slot : slots_)
            while (slot.readers.load(std::memory_order_seq_cst) != 0)
                std::this_thread::yield();
    }

    static size_t slotOfThisThread()
    {
        static std::atomic<size_t> next{0};
        thread_local const size_t slot = next.fetch_add(1, std::memory_order_relaxed) % kSlots;
        return slot;
    }

    mutable std::array<Slot, kSlots> slots_{};
    std::atomic<T*> current_{nullptr};
    std::mutex writerMutex_;
    std::shared_ptr<T> owner_;
};
