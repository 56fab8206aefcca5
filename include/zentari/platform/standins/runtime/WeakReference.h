#pragma once

#include <memory>
#include <mutex>

#include "zentari/platform/standins/runtime/Object.h"

namespace zentari::platform::runtime {

// A zeroing weak reference that threads may load and store concurrently: it reads as empty once
// the object's last strong reference is gone (also while its dealloc runs).
template <class T = Object>
class WeakReference {
public:
    WeakReference() = default;
    WeakReference(const std::shared_ptr<T>& object) : object_(object), identity_(object.get()) {}
    WeakReference(const WeakReference& other) : WeakReference(other.load()) {}
    WeakReference& operator=(const WeakReference& other)
    {
        store(other.load());
        return *this;
    }

    std::shared_ptr<T> load() const
    {
        std::lock_guard lock(mutex_);
        return object_.lock();
    }
    void store(const std::shared_ptr<T>& object)
    {
        std::lock_guard lock(mutex_);
        object_ = object;
        identity_ = object.get();
    }
    // Whether it was set to this object, which is still alive.
    bool refersTo(const T* object) const
    {
        std::lock_guard lock(mutex_);
        return object && identity_ == object && !object_.expired();
    }

private:
    mutable std::mutex mutex_;
    std::weak_ptr<T> object_;
    const T* identity_ = nullptr;
};

}  // namespace zentari::platform::runtime
