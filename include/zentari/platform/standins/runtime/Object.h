#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "zentari/platform/values/Object.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::runtime {

class Class;
class Object;

namespace detail {
void setInitialClass(Object* object, Class* cls);
}

using Id = std::shared_ptr<Object>;

// An object of the runtime: a class pointer (isa) that messages are dispatched through, and
// associated values. Objects are reference counted with shared_ptr and made with makeObject, so
// that they can sit in a zentari::platform::Value, be held weakly, and have "dealloc" dispatched when the
// last strong reference goes (before destruction, associated values still attached).
class Object : public zentari::platform::Object, public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() override;

    Class* getClass() const { return isa_.load(std::memory_order_acquire); }
    // Changes the class in one atomic step while other threads may be sending to the object. The new
    // class must be registered and not a metaclass, and a class object keeps its class; otherwise
    // nothing changes. Returns the previous class, or nullptr when refused.
    Class* setClass(Class* cls);

    // A new strong reference; empty while the object is being deallocated.
    Id retain();

    // Of the object's class (and, for isKindOf, its superclasses).
    std::string className() const override;
    bool isKindOf(std::string_view name) const override;
    bool isKindOfClass(const Class* cls) const;
    // The dispatched "description" (by default "<ClassName: 0x…>").
    std::string description() const override;
    std::string defaultDescription() const { return zentari::platform::Object::description(); }

    // Associated values, thread-safe. Keys are addresses (of a static of the caller, or a selector's
    // key()); setting an absent value removes the association. Values are held strongly and
    // released when the object goes.
    Value associatedValue(const void* key) const;
    void setAssociatedValue(const void* key, Value value);
    // The value under the key, made by makeValue and stored when there is none, in one step: of
    // concurrent callers exactly one makes it and all get it. makeValue runs under this object's
    // association lock and must not touch this object's associations.
    Value associatedValue(const void* key, const std::function<Value()>& makeValue);

private:
    friend void detail::setInitialClass(Object* object, Class* cls);

    struct Associations;
    Associations& associations() const;

    std::atomic<Class*> isa_{nullptr};
    mutable std::atomic<Associations*> associations_{nullptr};
};

namespace detail {
// Dispatches "dealloc", then destroys the object.
struct Deallocator {
    void operator()(Object* object) const noexcept;
};
}  // namespace detail

// Makes an object of C++ type T (an Object) whose class is cls.
template <class T = Object, class... A>
std::shared_ptr<T> makeObject(Class* cls, A&&... args)
{
    static_assert(std::is_base_of_v<Object, T>, "runtime objects derive from zentari::platform::runtime::Object");
    std::shared_ptr<T> object(new T(std::forward<A>(args)...), detail::Deallocator());
    detail::setInitialClass(object.get(), cls);
    return object;
}

// The runtime object a Value holds, or nullptr.
Id objectFromValue(const Value& value);

}  // namespace zentari::platform::runtime
