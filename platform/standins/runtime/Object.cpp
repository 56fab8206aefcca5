#include "platform/standins/runtime/Object.h"

#include <mutex>
#include <vector>

#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/MessageSend.h"

namespace zentari::platform::runtime {

struct Object::Associations {
    std::mutex mutex;
    std::vector<std::pair<const void*, Value>> entries;

    Value* find(const void* key)
    {
        for (auto& [k, v] : entries)
            if (k == key)
                return &v;
        return nullptr;
    }
};

Object::~Object()
{
    delete associations_.load(std::memory_order_acquire);
}

Class* Object::setClass(Class* cls)
{
    if (!cls || cls->isMetaClass() || !cls->isRegistered())
        return nullptr;
    Class* current = getClass();
    if (current && current->isMetaClass())  // this is a class object
        return nullptr;
    return isa_.exchange(cls, std::memory_order_acq_rel);
}

Id Object::retain()
{
    return weak_from_this().lock();
}

std::string Object::className() const
{
    Class* cls = getClass();
    return cls ? cls->name() : "Object";
}

bool Object::isKindOf(std::string_view name) const
{
    for (const Class* c = getClass(); c; c = c->superclass())
        if (c->name() == name)
            return true;
    return false;
}

bool Object::isKindOfClass(const Class* cls) const
{
    const Class* own = getClass();
    return own && cls && own->isSubclassOf(cls);
}

std::string Object::description() const
{
    static const Selector selector = Selector::named("description");
    if (!getClass())
        return defaultDescription();
    return msgSend<std::string>(const_cast<Object*>(this), selector);
}

Object::Associations& Object::associations() const
{
    Associations* existing = associations_.load(std::memory_order_acquire);
    if (existing)
        return *existing;
    auto* made = new Associations;
    if (associations_.compare_exchange_strong(existing, made, std::memory_order_acq_rel, std::memory_order_acquire))
        return *made;
    delete made;
    return *existing;
}

Value Object::associatedValue(const void* key) const
{
    if (!associations_.load(std::memory_order_acquire))
        return Value();
    Associations& table = associations();
    std::lock_guard lock(table.mutex);
    Value* found = table.find(key);
    return found ? *found : Value();
}

void Object::setAssociatedValue(const void* key, Value value)
{
    Associations& table = associations();
    Value released;  // an old value is released after the lock, since releasing may deallocate
    std::lock_guard lock(table.mutex);
    if (Value* found = table.find(key)) {
        released = std::move(*found);
        if (value.isAbsent())
            std::erase_if(table.entries, [key](const auto& entry) { return entry.first == key; });
        else
            *found = std::move(value);
    } else if (!value.isAbsent()) {
        table.entries.emplace_back(key, std::move(value));
    }
}

Value Object::associatedValue(const void* key, const std::function<Value()>& makeValue)
{
    Associations& table = associations();
    std::lock_guard lock(table.mutex);
    if (Value* found = table.find(key))
        return *found;
    Value made = makeValue();
    if (!made.isAbsent())
        table.entries.emplace_back(key, made);
    return made;
}

namespace detail {

void setInitialClass(Object* object, Class* cls)
{
    object->isa_.store(cls, std::memory_order_release);
}

void Deallocator::operator()(Object* object) const noexcept
{
    static const Selector dealloc = Selector::named("dealloc");
    msgSend<void>(object, dealloc);
    delete object;
}

}  // namespace detail

Id objectFromValue(const Value& value)
{
    return std::const_pointer_cast<Object>(std::dynamic_pointer_cast<const Object>(value.object()));
}

}  // namespace zentari::platform::runtime
