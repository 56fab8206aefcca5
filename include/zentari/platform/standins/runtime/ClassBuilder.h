#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/Implementation.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/standins/runtime/Protocol.h"
#include "zentari/platform/values/Date.h"
#include "zentari/platform/values/Error.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::runtime {

// The type part of a property's attributes for the C++ member types that stand for the platform's
// object types: optional text a copied NSString, a Value an NSNumber, bool a BOOL, an optional date
// an NSDate. Other member types have no encoding and are declared with explicit attributes.
template <class M>
struct PropertyTypeAttributes;
template <>
struct PropertyTypeAttributes<std::optional<std::string>> {
    static constexpr std::string_view value = "T@\"NSString\",C,N";
};
template <>
struct PropertyTypeAttributes<Value> {
    static constexpr std::string_view value = "T@\"NSNumber\",&,N";
};
template <>
struct PropertyTypeAttributes<bool> {
    static constexpr std::string_view value = "TB,N";
};
template <>
struct PropertyTypeAttributes<std::optional<Date>> {
    static constexpr std::string_view value = "T@\"NSDate\",&,N";
};

// Builds a class pair at run time: a new class and its metaclass, given methods, protocols,
// declared properties and the C++ type of its instances, then registered. Refused (isValid() false)
// when the name is in use or the superclass is not a registered class. A builder destroyed before
// registering releases the name.
//
//   Class* cls = ClassBuilder("NSURLSessionTask", rootClass())
//                    .instancesOf<URLSessionTask>()
//                    .instanceMethod("resume", [](Object* self) { ... })
//                    .classMethod("new", [](Object* self) -> Id { ... })
//                    .registerClass();
class ClassBuilder {
public:
    ClassBuilder(std::string_view name, Class* superclass);
    ClassBuilder(ClassBuilder&& other) noexcept;
    ClassBuilder& operator=(ClassBuilder&&) = delete;
    ClassBuilder(const ClassBuilder&) = delete;
    ~ClassBuilder();

    bool isValid() const { return cls_ != nullptr; }
    // The class being built (its methods can also be added through it), nullptr when refused.
    Class* cls() const { return cls_; }
    // The first failure of the building steps, if any; a builder with one does not register.
    const std::optional<Error>& error() const { return error_; }

    template <class F>
    ClassBuilder& instanceMethod(std::string_view selector, F&& closure)
    {
        return instanceMethod(Selector::named(selector), makeImp(std::forward<F>(closure)));
    }
    ClassBuilder& instanceMethod(Selector selector, Imp imp);
    ClassBuilder& instanceMethod(Selector selector, Imp imp, const TypeEncoding& encoding);
    template <class F>
    ClassBuilder& classMethod(std::string_view selector, F&& closure)
    {
        return classMethod(Selector::named(selector), makeImp(std::forward<F>(closure)));
    }
    ClassBuilder& classMethod(Selector selector, Imp imp);
    ClassBuilder& classMethod(Selector selector, Imp imp, const TypeEncoding& encoding);

    ClassBuilder& adopt(const Protocol* protocol);

    // Declares a property (a declaration only; see Property).
    ClassBuilder& property(std::string_view name, std::string_view attributes);
    // Declares a property kept in a data member of the C++ type T, with a getter and (unless the
    // attributes say "R") a setter method named as the attributes say. An instance that is not a T
    // reads as M{} and ignores writes.
    template <class T, class M>
    ClassBuilder& property(std::string_view name, std::string_view attributes, M T::*member);
    // The same with the attributes derived from M (see PropertyTypeAttributes), the instance
    // variable named "_" + name.
    template <class T, class M>
    ClassBuilder& property(std::string_view name, M T::*member)
    {
        std::string attributes(PropertyTypeAttributes<M>::value);
        attributes.append(",V_").append(name);
        return property(name, attributes, member);
    }

    // Instances are made as T (default-constructed), for this class and the subclasses that do not
    // choose otherwise.
    template <class T>
    ClassBuilder& instancesOf()
    {
        return allocator([](Class* cls) -> Id { return makeObject<T>(cls); });
    }
    ClassBuilder& allocator(Class::Allocator allocator);

    // Registers the class and announces it to the registration observers; nullptr (and the name
    // released) when refused or when a building step failed.
    Class* registerClass(Error* error = nullptr);

private:
    void fail(Error error);
    // Properties and the allocator are fixed at registration.
    bool isBuilding(const char* step);
    ClassBuilder& add(Class* target, Selector selector, Imp imp, const TypeEncoding& encoding);

    Class* cls_ = nullptr;
    std::optional<Error> error_;
};

template <class T, class M>
ClassBuilder& ClassBuilder::property(std::string_view name, std::string_view attributes, M T::*member)
{
    size_t declared = cls_ ? cls_->ownProperties().size() : 0;
    property(name, attributes);
    if (!cls_ || cls_->ownProperties().size() == declared)
        return *this;
    const Property& added = cls_->ownProperties().back();
    instanceMethod(Selector::named(added.getterName()), makeImp([member](Object* self) -> M {
                       auto* instance = dynamic_cast<T*>(self);
                       return instance ? instance->*member : M{};
                   }));
    if (auto setter = added.setterName())
        instanceMethod(Selector::named(*setter), makeImp([member](Object* self, const M& value) {
                           if (auto* instance = dynamic_cast<T*>(self))
                               instance->*member = value;
                       }));
    return *this;
}

}  // namespace zentari::platform::runtime
