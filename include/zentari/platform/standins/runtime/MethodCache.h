#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "zentari/platform/standins/runtime/Selector.h"

namespace zentari::platform::runtime {

class Method;

// A class's selector-to-method cache, read without locks by every send. Open addressing; a slot's
// selector is claimed once and its method set after, so a reader sees a complete entry or a miss.
// Entries stay valid while the class's resolution does not change: exchanges and replacements
// change implementations inside methods, not which method a selector resolves to, and the classes
// that an added method affects get a fresh cache. Caches that were replaced are kept, not freed,
// since a reader may still be probing one.
class MethodCache {
public:
    // The shared cache of capacity 0 that every class starts with.
    static MethodCache* empty();
    // The marker cached for "no method" (a value no method has, the same in every image).
    static Method* missing() { return reinterpret_cast<Method*>(uintptr_t(1)); }

    // The cached method, missing(), or nullptr when the selector is not cached. Inline: every send
    // runs it.
    Method* find(Selector selector) const
    {
        if (capacity_ == 0)
            return nullptr;
        size_t index = indexOf(selector);
        for (size_t probes = 0; probes < capacity_; ++probes) {
            const Slot& slot = slots_[index];
            const void* key = slot.selector.load(std::memory_order_acquire);
            if (key == selector.key())
                return slot.method.load(std::memory_order_acquire);
            if (!key)
                return nullptr;
            index = (index + 1) & (capacity_ - 1);
        }
        return nullptr;
    }
    // Caches the method. Returns a larger cache holding every entry and this one when this cache is
    // (nearly) full — the caller publishes it in place of this one — and nullptr otherwise.
    MethodCache* insert(Selector selector, Method* method);

    // Keeps a replaced cache for the rest of the process.
    static void retire(MethodCache* cache);

private:
    explicit MethodCache(size_t capacity);

    struct Slot {
        std::atomic<const void*> selector{nullptr};
        std::atomic<Method*> method{nullptr};
    };

    size_t indexOf(Selector selector) const
    {
        auto bits = reinterpret_cast<uintptr_t>(selector.key());
        return static_cast<size_t>((bits >> 4) * 0x9e3779b97f4a7c15ULL >> 32) & (capacity_ - 1);
    }
    bool store(Selector selector, Method* method);
    MethodCache* grownWith(Selector selector, Method* method) const;

    const size_t capacity_;
    std::atomic<size_t> occupied_{0};
    std::unique_ptr<Slot[]> slots_;
};

}  // namespace zentari::platform::runtime
