#include "platform/standins/runtime/Class.h"

#include <algorithm>

#include "platform/standins/runtime/MethodCache.h"
#include "platform/standins/runtime/Registry.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform::runtime {

struct Class::MethodList {
    std::vector<Method*> methods;
};

namespace {

bool checkArguments(Selector selector, Imp imp, const TypeEncoding& encoding, const std::string& where, Error* error)
{
    if (!selector || !imp) {
        assignError(error, Error(kRuntimeErrorDomain, kRuntimeErrorInvalidArgument, "A method needs a selector and an implementation"));
        return false;
    }
    if (!(imp->typeEncoding() == encoding)) {
        assignError(error, Error(kRuntimeErrorDomain, kRuntimeErrorTypeMismatch,
                                 where + " " + selector.name() + ": the implementation is " + imp->typeEncoding().signatureName() +
                                     ", the method " + encoding.signatureName()));
        return false;
    }
    return true;
}

}  // namespace

Class::Class(std::string name, Class* superclass, bool isMeta)
    : name_(std::move(name)), superclass_(superclass), isMeta_(isMeta), cache_(MethodCache::empty())
{
    auto empty = std::make_unique<const MethodList>();
    methods_.store(empty.get(), std::memory_order_release);
    retiredLists_.push_back(std::move(empty));
}

Class::~Class() = default;

bool Class::isSubclassOf(const Class* other) const
{
    for (const Class* c = this; c; c = c->superclass_)
        if (c == other)
            return true;
    return false;
}

Method* Class::ownMethod(Selector selector) const
{
    const MethodList* list = methods_.load(std::memory_order_acquire);
    for (Method* method : list->methods)
        if (method->selector() == selector)
            return method;
    return nullptr;
}

std::vector<Method*> Class::ownMethods() const
{
    return methods_.load(std::memory_order_acquire)->methods;
}

Method* Class::findMethodUncached(Selector selector) const
{
    for (const Class* c = this; c; c = c->superclass_)
        if (Method* method = c->ownMethod(selector))
            return method;
    return nullptr;
}

Method* Class::lookUpMethod(Selector selector) const
{
    if (!selector)
        return nullptr;
    MethodCache* cache = cache_.load(std::memory_order_acquire);
    Method* method = cache->find(selector);
    if (!method) {
        Method* found = findMethodUncached(selector);
        method = found ? found : MethodCache::missing();
        if (MethodCache* grown = cache->insert(selector, method)) {
            MethodCache* expected = cache;
            if (cache_.compare_exchange_strong(expected, grown, std::memory_order_acq_rel, std::memory_order_acquire))
                MethodCache::retire(cache);
            else
                delete grown;  // another thread replaced the cache first; this one was never visible
        }
    }
    return method == MethodCache::missing() ? nullptr : method;
}

Method* Class::instanceMethod(Selector selector) const
{
    return lookUpMethod(selector);
}

Method* Class::classMethod(Selector selector) const
{
    return metaclass()->lookUpMethod(selector);
}

Imp Class::lookUpImplementationUncached(Selector selector) const
{
    Method* method = lookUpMethod(selector);
    return method ? method->implementation() : nullptr;
}

void Class::flushCachesLocked()
{
    MethodCache::retire(cache_.exchange(MethodCache::empty(), std::memory_order_acq_rel));
    for (Class* sub : subclasses_)
        sub->flushCachesLocked();
}

bool Class::addMethodLocked(Selector selector, Imp imp, const TypeEncoding& encoding, Error* error)
{
    if (!checkArguments(selector, imp, encoding, "Adding", error))
        return false;
    if (ownMethod(selector)) {
        assignError(error, Error(kRuntimeErrorDomain, kRuntimeErrorSelectorOwned, name_ + " already has its own " + selector.name()));
        return false;
    }
    methodStore_.push_back(std::unique_ptr<Method>(new Method(this, selector, encoding, imp)));
    auto list = std::make_unique<MethodList>(*methods_.load(std::memory_order_acquire));
    list->methods.push_back(methodStore_.back().get());
    methods_.store(list.get(), std::memory_order_release);
    retiredLists_.push_back(std::move(list));
    flushCachesLocked();
    return true;
}

bool Class::addMethod(Selector selector, Imp imp, const TypeEncoding& encoding, Error* error)
{
    std::lock_guard lock(Registry::instance().writeMutex());
    return addMethodLocked(selector, imp, encoding, error);
}

bool Class::addMethod(Selector selector, Imp imp, Error* error)
{
    return imp ? addMethod(selector, imp, imp->typeEncoding(), error) : addMethod(selector, imp, TypeEncoding(), error);
}

Imp Class::replaceMethod(Selector selector, Imp imp, const TypeEncoding& encoding, Error* error)
{
    std::lock_guard lock(Registry::instance().writeMutex());
    Method* own = ownMethod(selector);
    if (!own) {
        addMethodLocked(selector, imp, encoding, error);
        return nullptr;
    }
    if (!checkArguments(selector, imp, own->typeEncoding(), "Replacing", error))
        return nullptr;
    return own->imp_.exchange(imp, std::memory_order_acq_rel);
}

bool Class::addProtocol(const Protocol* protocol)
{
    if (!protocol)
        return false;
    std::lock_guard lock(Registry::instance().writeMutex());
    if (std::find(protocols_.begin(), protocols_.end(), protocol) != protocols_.end())
        return false;
    protocols_.push_back(protocol);
    return true;
}

bool Class::conformsTo(const Protocol* protocol) const
{
    if (!protocol)
        return false;
    std::lock_guard lock(Registry::instance().writeMutex());
    for (const Class* c = this; c; c = c->superclass_)
        if (std::find(c->protocols_.begin(), c->protocols_.end(), protocol) != c->protocols_.end())
            return true;
    return false;
}

std::vector<const Protocol*> Class::ownProtocols() const
{
    std::lock_guard lock(Registry::instance().writeMutex());
    return protocols_;
}

const Property* Class::property(std::string_view name) const
{
    for (const Class* c = this; c && !c->isMeta_; c = c->superclass_)
        for (const Property& property : c->properties_)
            if (property.name() == name)
                return &property;
    return nullptr;
}

Id Class::createInstance()
{
    if (isMeta_ || !isRegistered() || !allocator_)
        return nullptr;
    try {
        return allocator_(this);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace zentari::platform::runtime
