#pragma once

#include <atomic>
#include <memory>
#include <thread>

// A shared pointer that threads read and replace without a mutex: a reader copies the pointer
// (one reference count increment) under a spin flag that only such copies and replacements hold,
// so no reader ever waits for code that runs under a lock. The value a replacement drops is
// released after the flag, so no destructor runs while it is held.
//
// std::atomic<std::shared_ptr> of the toolchain does the same, but releases its flag after a read
// without ordering, which the thread sanitizer rightly reports as a race with the next replacement.
template <class T>
class ZTAtomicSharedPointer {
public:
    ZTAtomicSharedPointer() = default;
    explicit ZTAtomicSharedPointer(std::shared_ptr<T> value) : value_(std::move(value)) {}
    ZTAtomicSharedPointer(const ZTAtomicSharedPointer&) = delete;
    ZTAtomicSharedPointer& operator=(const ZTAtomicSharedPointer&) = delete;

    std::shared_ptr<T> load() const
    {
        Hold hold(flag_);
        return value_;
    }

    void store(std::shared_ptr<T> value)
    {
        {
            Hold hold(flag_);
            value_.swap(value);
        }
    }

private:
    class Hold {
    public:
        explicit Hold(std::atomic_flag& flag) : flag_(flag)
        {
            while (flag_.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~Hold() { flag_.clear(std::memory_order_release); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        std::atomic_flag& flag_;
    };

    mutable std::atomic_flag flag_;
    std::shared_ptr<T> value_;
};
