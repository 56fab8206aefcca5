/*
 * Builds NSObject and registers it, then has the array classes registered. Each method is a lambda
 * that takes the receiver first and the selector's own arguments after it. For a class method the
 * receiver is the class object, which is turned back into a Class before use.
 */
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/MutableArray.h"
#include "platform/standins/runtime/Registry.h"

namespace zentari::platform::runtime {

namespace {

// nullptr for a plain instance as well as for null, because the cast looks at the object's real
// type. The class methods below turn that into an empty result.
Class* asClass(Object* self)
{
    return dynamic_cast<Class*>(self);
}

}  // namespace

void registerRootClasses()
{
    // A null superclass makes this a root class.
    ClassBuilder("NSObject", nullptr)
        .instancesOf<Object>()
        .instanceMethod("init", [](Object* self) -> Id { return self->retain(); })
        .instanceMethod("dealloc", [](Object*) {})
        .instanceMethod("description", [](Object* self) -> std::string { return self->defaultDescription(); })
        // Every value is valid unless a class knows better (managed objects do).
        .instanceMethod("validateValue:forKey:error:", [](Object*, Value*, const std::string&, Error*) -> bool { return true; })
        .instanceMethod("respondsToSelector:",
                        [](Object* self, Selector selector) -> bool { return self->getClass()->instancesRespondToSelector(selector); })
        .classMethod("alloc",
                     [](Object* self) -> Id {
                         Class* cls = asClass(self);
                         return cls ? cls->createInstance() : nullptr;
                     })
        .classMethod("instancesRespondToSelector:",
                     [](Object* self, Selector selector) -> bool {
                         Class* cls = asClass(self);
                         return cls && cls->instancesRespondToSelector(selector);
                     })
        .classMethod("description",
                     [](Object* self) -> std::string {
                         Class* cls = asClass(self);
                         return cls ? cls->name() : std::string();
                     })
        .registerClass();
    // Has to follow registerClass above: a class can only be built on a superclass that is already
    // registered.
    registerArrayClasses();
}

}  // namespace zentari::platform::runtime
