#include "platform/standins/runtime/MethodCache.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/standins/runtime/Method.h"

namespace zentari::platform::runtime {

namespace {

constexpr size_t kInitialCapacity = 16;

}  // namespace

MethodCache::MethodCache(size_t capacity) : capacity_(capacity), slots_(capacity ? new Slot[capacity] : nullptr) {}

MethodCache* MethodCache::empty()
{
    static MethodCache* cache = new MethodCache(0);
    return cache;
}

bool MethodCache::store(Selector selector, Method* method)
{
    size_t index = indexOf(selector);
    for (size_t probes = 0; probes < capacity_; ++probes) {
        Slot& slot = slots_[index];
        const void* key = slot.selector.load(std::memory_order_acquire);
        if (!key && slot.selector.compare_exchange_strong(key, selector.key(), std::memory_order_acq_rel)) {
            occupied_.fetch_add(1, std::memory_order_relaxed);
            key = selector.key();
        }
        if (key == selector.key()) {
            slot.method.store(method, std::memory_order_release);
            return true;
        }
        index = (index + 1) & (capacity_ - 1);
    }
    return false;
}

MethodCache* MethodCache::grownWith(Selector selector, Method* method) const
{
    auto* grown = new MethodCache(capacity_ ? capacity_ * 2 : kInitialCapacity);
    for (size_t i = 0; i < capacity_; ++i) {
        const void* key = slots_[i].selector.load(std::memory_order_acquire);
        Method* cached = slots_[i].method.load(std::memory_order_acquire);
        if (key && cached)
            grown->store(Selector(static_cast<const std::string*>(key)), cached);
    }
    grown->store(selector, method);
    return grown;
}

MethodCache* MethodCache::insert(Selector selector, Method* method)
{
    if (capacity_ == 0 || occupied_.load(std::memory_order_relaxed) * 4 >= capacity_ * 3 || !store(selector, method))
        return grownWith(selector, method);
    return nullptr;
}

void MethodCache::retire(MethodCache* cache)
{
    if (!cache || cache == empty())
        return;
    static std::mutex* mutex = new std::mutex;
    static auto* retired = new std::vector<std::unique_ptr<MethodCache>>;
    std::lock_guard lock(*mutex);
    retired->emplace_back(cache);
}

}  // namespace zentari::platform::runtime
