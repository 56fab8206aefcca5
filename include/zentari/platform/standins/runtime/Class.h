#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zentari/platform/standins/runtime/Method.h"
#include "zentari/platform/standins/runtime/MethodCache.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/standins/runtime/Property.h"
#include "zentari/platform/standins/runtime/Protocol.h"
#include "zentari/platform/values/Error.h"

namespace zentari::platform::runtime {

// A class or a metaclass. A class is itself an object whose class is its metaclass, so class
// methods are the metaclass's instance methods and a class receives messages like any object.
// Metaclasses chain like their classes; the root metaclass's superclass is the root class NSObject,
// so a class also answers NSObject's instance methods. Classes are made by ClassBuilder, live for
// the process, and keep their name, superclass and declared properties; their methods and
// protocols can change at any time, safely while other threads send messages.
class Class final : public Object {
public:
    using Allocator = std::function<Id(Class*)>;

    const std::string& name() const { return name_; }
    Class* superclass() const { return superclass_; }
    // For a class its metaclass; for a metaclass the root metaclass.
    Class* metaclass() const { return getClass(); }
    bool isMetaClass() const { return isMeta_; }
    bool isRegistered() const { return registered_.load(std::memory_order_acquire); }
    // For a metaclass the class it belongs to; for a class itself.
    Class* baseClass() const { return base_; }
    // True for this class and every class that descends from it.
    bool isSubclassOf(const Class* other) const;

    // The method that instances use for the selector, found through the superclass chain.
    Method* instanceMethod(Selector selector) const;
    // The same for class methods (the metaclass's instance methods).
    Method* classMethod(Selector selector) const;
    // The method of this class's own method list ("defines it itself"), or nullptr.
    Method* ownMethod(Selector selector) const;
    // The own method list, in the order the methods were added.
    std::vector<Method*> ownMethods() const;
    bool instancesRespondToSelector(Selector selector) const { return instanceMethod(selector) != nullptr; }
    // The implementation instances run for the selector, or nullptr; the fast path of every send.
    Imp lookUpImplementation(Selector selector) const
    {
        Method* cached = cache_.load(std::memory_order_acquire)->find(selector);
        // __builtin_expect rather than [[likely]], which a C++17 host's compiler may warn about.
        if (__builtin_expect(cached && cached != MethodCache::missing(), 1))
            return cached->implementation();
        return lookUpImplementationUncached(selector);
    }

    // Adds an own method; false when this class already owns the selector (an inherited one does
    // not count) or the implementation does not have the given type encoding.
    bool addMethod(Selector selector, Imp imp, const TypeEncoding& encoding, Error* error = nullptr);
    bool addMethod(Selector selector, Imp imp, Error* error = nullptr);
    // Replaces the own method's implementation, or adds the method when the class does not own it.
    // Returns the implementation replaced (nullptr when added, or on failure).
    Imp replaceMethod(Selector selector, Imp imp, const TypeEncoding& encoding, Error* error = nullptr);

    bool addProtocol(const Protocol* protocol);
    // Through the superclass chain.
    bool conformsTo(const Protocol* protocol) const;
    std::vector<const Protocol*> ownProtocols() const;

    // Properties declared by this class itself, in declaration order.
    const std::vector<Property>& ownProperties() const { return properties_; }
    // A declared property of this class or a superclass.
    const Property* property(std::string_view name) const;

    // A new instance made by the allocator this class inherited or set ("alloc"); nullptr for a
    // metaclass or a class not yet registered.
    Id createInstance();

    std::string description() const override { return name_; }

    ~Class() override;

private:
    Class(std::string name, Class* superclass, bool isMeta);
    friend class Registry;
    friend class ClassBuilder;

    struct MethodList;

    Method* findMethodUncached(Selector selector) const;
    Imp lookUpImplementationUncached(Selector selector) const;
    Method* lookUpMethod(Selector selector) const;
    // Writes, with the registry's write lock held.
    bool addMethodLocked(Selector selector, Imp imp, const TypeEncoding& encoding, Error* error);
    void flushCachesLocked();

    const std::string name_;
    Class* const superclass_;  // for the root metaclass, the root class
    const bool isMeta_;
    Class* base_ = this;
    std::atomic<bool> registered_{false};
    Allocator allocator_;
    std::vector<Property> properties_;

    std::atomic<const MethodList*> methods_;
    mutable std::atomic<MethodCache*> cache_;
    // Written with the registry's write lock held.
    std::vector<std::unique_ptr<Method>> methodStore_;
    std::vector<std::unique_ptr<const MethodList>> retiredLists_;
    std::vector<Class*> subclasses_;
    std::vector<const Protocol*> protocols_;
};

}  // namespace zentari::platform::runtime
