#include "platform/standins/runtime/MutableArray.h"

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform::runtime {

namespace {

constexpr const char* kAbstractName = "NSMutableArray";
constexpr const char* kConcreteName = "__NSArrayM";

const Selector& countSelector()
{
    static const Selector s = Selector::named("count");
    return s;
}
const Selector& objectAtIndexSelector()
{
    static const Selector s = Selector::named("objectAtIndex:");
    return s;
}
const Selector& addObjectSelector()
{
    static const Selector s = Selector::named("addObject:");
    return s;
}
const Selector& insertSelector()
{
    static const Selector s = Selector::named("insertObject:atIndex:");
    return s;
}
const Selector& removeAtIndexSelector()
{
    static const Selector s = Selector::named("removeObjectAtIndex:");
    return s;
}
const Selector& removeInRangeSelector()
{
    static const Selector s = Selector::named("removeObjectsInRange:");
    return s;
}

Class* concreteClass()
{
    rootClass();  // the runtime's start registers the array classes
    static Class* cls = lookUpClass(kConcreteName);
    return cls;
}

}  // namespace

std::shared_ptr<MutableArray> MutableArray::make(Array elements)
{
    auto array = makeObject<MutableArray>(concreteClass());
    array->elements_ = std::move(elements);
    return array;
}

size_t MutableArray::count()
{
    return msgSend<size_t>(this, countSelector());
}

Value MutableArray::objectAtIndex(size_t index)
{
    return msgSend<Value>(this, objectAtIndexSelector(), index);
}

void MutableArray::addObject(const Value& element)
{
    msgSend<void>(this, addObjectSelector(), element);
}

void MutableArray::insertObject(const Value& element, size_t index)
{
    msgSend<void>(this, insertSelector(), element, index);
}

void MutableArray::removeObjectAtIndex(size_t index)
{
    msgSend<void>(this, removeAtIndexSelector(), index);
}

void MutableArray::removeObjectsInRange(Range range)
{
    msgSend<void>(this, removeInRangeSelector(), range);
}

Array MutableArray::elements() const
{
    std::lock_guard lock(mutex_);
    return elements_;
}

size_t MutableArray::storedCount() const
{
    std::lock_guard lock(mutex_);
    return elements_.size();
}

Value MutableArray::storedElement(size_t index) const
{
    std::lock_guard lock(mutex_);
    return index < elements_.size() ? elements_[index] : Value();
}

void MutableArray::storeElement(const Value& element, size_t index)
{
    std::lock_guard lock(mutex_);
    if (index <= elements_.size())
        elements_.insert(elements_.begin() + static_cast<ptrdiff_t>(index), element);
}

void MutableArray::removeStored(Range range)
{
    std::lock_guard lock(mutex_);
    if (range.location <= elements_.size() && range.length <= elements_.size() - range.location) {
        auto first = elements_.begin() + static_cast<ptrdiff_t>(range.location);
        elements_.erase(first, first + static_cast<ptrdiff_t>(range.length));
    }
}

void registerArrayClasses()
{
    Class* abstract = ClassBuilder(kAbstractName, rootClass())
                          .allocator([](Class* cls) -> Id {
                              // Like the platform's class cluster: the abstract class makes concrete arrays.
                              return makeObject<MutableArray>(cls == lookUpClass(kAbstractName) ? concreteClass() : cls);
                          })
                          .instanceMethod("addObject:", [](Object* self, const Value& element) {
                              msgSend<void>(self, insertSelector(), element, msgSend<size_t>(self, countSelector()));
                          })
                          .registerClass();

    auto storage = [](Object* self) { return dynamic_cast<MutableArray*>(self); };
    ClassBuilder(kConcreteName, abstract)
        .instanceMethod("count", [storage](Object* self) -> size_t {
            auto* array = storage(self);
            return array ? array->storedCount() : 0;
        })
        .instanceMethod("objectAtIndex:", [storage](Object* self, size_t index) -> Value {
            auto* array = storage(self);
            return array ? array->storedElement(index) : Value();
        })
        .instanceMethod("insertObject:atIndex:", [storage](Object* self, const Value& element, size_t index) {
            if (auto* array = storage(self))
                array->storeElement(element, index);
        })
        .instanceMethod("removeObjectAtIndex:", [storage](Object* self, size_t index) {
            if (auto* array = storage(self))
                array->removeStored({index, 1});
        })
        .instanceMethod("removeObjectsInRange:", [storage](Object* self, Range range) {
            if (auto* array = storage(self))
                array->removeStored(range);
        })
        .registerClass();
}

}  // namespace zentari::platform::runtime
