#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/Implementation.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/standins/runtime/Selector.h"

namespace zentari::platform::runtime {

// Whatever can receive a message: a raw object pointer (the caller keeps it alive for the call), a
// shared pointer to any runtime object, a class, or nullptr.
class Receiver {
public:
    Receiver(std::nullptr_t) {}
    Receiver(Object* object) : object_(object) {}
    template <class T, std::enable_if_t<std::is_base_of_v<Object, T>, int> = 0>
    Receiver(const std::shared_ptr<T>& object) : object_(object.get())
    {
    }

    Object* object() const { return object_; }

private:
    Object* object_ = nullptr;
};

namespace detail {

template <class R, class... P>
R sendFrom(const Class* start, Object* receiver, Selector selector, const P&... args)
{
    static_assert(!std::is_reference_v<R>, "messages return values");
    static_assert(std::is_void_v<R> || std::is_default_constructible_v<R>, "a failed send returns R{}");
    if (!receiver)
        return R();
    Imp imp = start ? start->lookUpImplementation(selector) : nullptr;
    if (!imp) {
        reportUnrecognizedSelector(receiver, selector);
        return R();
    }
    return invokeChecked<R, P...>(imp, receiver, selector, args...);
}

template <class Signature>
struct SendAs;
template <class R, class... P>
struct SendAs<R(P...)> {
    static std::decay_t<R> send(const Class* start, Object* receiver, Selector selector, const std::decay_t<P>&... args)
    {
        return sendFrom<std::decay_t<R>, std::decay_t<P>...>(start, receiver, selector, args...);
    }
};

inline const Class* classOf(Object* receiver)
{
    return receiver ? receiver->getClass() : nullptr;
}

inline const Class* superclassOf(const Class* cls)
{
    return cls ? cls->superclass() : nullptr;
}

}  // namespace detail

// Sends a message: runs the implementation the receiver's class has for the selector. The message's
// type is R(the decayed argument types); msgSend<R(P...)> names the parameter types instead and
// converts the arguments (msgSend<void(std::string)>(object, selector, "text")).
//
// Never throws. A nil receiver gives R{} silently. An unknown selector, a method of another type or
// an exception escaping the implementation gives R{} and one report to the dispatch failure handler
// (by default a console line).
template <class R, class... A, std::enable_if_t<!std::is_function_v<R>, int> = 0>
R msgSend(Receiver receiver, Selector selector, A&&... args)
{
    Object* object = receiver.object();
    return detail::sendFrom<R, std::decay_t<A>...>(detail::classOf(object), object, selector, args...);
}

template <class Signature, class... A, std::enable_if_t<std::is_function_v<Signature>, int> = 0>
auto msgSend(Receiver receiver, Selector selector, A&&... args)
{
    Object* object = receiver.object();
    return detail::SendAs<Signature>::send(detail::classOf(object), object, selector, std::forward<A>(args)...);
}

// Sends to the implementation of currentClass's superclass, to the same receiver: what an
// implementation registered on currentClass calls to reach the one it overrides. For a class method
// currentClass is the metaclass.
template <class R, class... A, std::enable_if_t<!std::is_function_v<R>, int> = 0>
R msgSendSuper(Receiver receiver, const Class* currentClass, Selector selector, A&&... args)
{
    return detail::sendFrom<R, std::decay_t<A>...>(detail::superclassOf(currentClass), receiver.object(), selector, args...);
}

template <class Signature, class... A, std::enable_if_t<std::is_function_v<Signature>, int> = 0>
auto msgSendSuper(Receiver receiver, const Class* currentClass, Selector selector, A&&... args)
{
    return detail::SendAs<Signature>::send(detail::superclassOf(currentClass), receiver.object(), selector,
                                           std::forward<A>(args)...);
}

// Sends "respondsToSelector:" (NSObject's answers whether the receiver's class has a method), so a
// class can change the answer by its own method, and a hook by exchanging it. False for nil.
bool respondsToSelector(Receiver receiver, Selector selector);

}  // namespace zentari::platform::runtime
