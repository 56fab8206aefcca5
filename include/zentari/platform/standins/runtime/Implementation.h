#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zentari/platform/standins/runtime/DispatchFailure.h"
#include "zentari/platform/standins/runtime/TypeEncoding.h"
#include "zentari/platform/standins/runtime/ValueBoxing.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::runtime {

class Object;

// A method implementation: a closure taking the receiver first, then the method's arguments, with the
// type encoding of its C++ signature. Implementations are immutable and live for the process (like
// code), so an Imp pointer stays valid after it was replaced or exchanged, and comparing two Imps
// compares implementations.
class Implementation {
public:
    virtual ~Implementation() = default;
    Implementation(const Implementation&) = delete;
    Implementation& operator=(const Implementation&) = delete;

    const TypeEncoding& typeEncoding() const { return encoding_; }

    // Calls the implementation directly (the previous implementation a hook captured, say) with a
    // checked signature: call<R>(self, args...) sends R(decayed argument types...), call<R(P...)>
    // converts the arguments to P.... A mismatch, a nil self or an escaping exception gives R{} and
    // a report to the dispatch failure handler.
    template <class R, class... A, std::enable_if_t<!std::is_function_v<R>, int> = 0>
    R call(Object* self, A&&... args) const;
    template <class Signature, class... A, std::enable_if_t<std::is_function_v<Signature>, int> = 0>
    auto call(Object* self, A&&... args) const;

    // Key-value shapes: a getter takes no argument and returns a value that boxes; a setter returns
    // nothing and takes one argument that unboxes. nullopt / false when this is not of that shape
    // or the value does not convert.
    virtual std::optional<Value> invokeAsGetter(Object* self) const = 0;
    virtual bool invokeAsSetter(Object* self, const Value& value) const = 0;

private:
    explicit Implementation(const TypeEncoding& encoding) : encoding_(encoding) {}
    template <class R, class... P>
    friend class ClosureImplementation;

    TypeEncoding encoding_;
};

using Imp = const Implementation*;

// The one implementation type of a signature; P are decayed types, received as const references.
template <class R, class... P>
class ClosureImplementation final : public Implementation {
    // Sends find this type from the decayed signature alone.
    static_assert(std::is_same_v<R, std::decay_t<R>> && (std::is_same_v<P, std::decay_t<P>> && ...),
                  "made with decayed types, by makeImp");

public:
    using Signature = R(P...);
    using Function = std::function<R(Object*, const P&...)>;

    explicit ClosureImplementation(Function function)
        : Implementation(TypeEncoding::of<R, P...>()), function_(std::move(function))
    {
    }

    R invoke(Object* self, const P&... args) const { return function_(self, args...); }

    std::optional<Value> invokeAsGetter(Object* self) const override
    {
        if constexpr (sizeof...(P) == 0 && !std::is_void_v<R>) {
            if constexpr (ValueBoxing<R>::supported())
                return ValueBoxing<R>::box(function_(self));
        }
        (void)self;
        return std::nullopt;
    }

    bool invokeAsSetter(Object* self, const Value& value) const override
    {
        if constexpr (std::is_void_v<R> && sizeof...(P) == 1) {
            using Argument = std::tuple_element_t<0, std::tuple<P...>>;
            if constexpr (ValueBoxing<Argument>::supported()) {
                auto unboxed = ValueBoxing<Argument>::unbox(value);
                if (!unboxed)
                    return false;
                function_(self, *unboxed);
                return true;
            }
        }
        (void)self;
        (void)value;
        return false;
    }

private:
    Function function_;
};

namespace detail {

// Keeps an implementation for the rest of the process and returns it.
Imp keepForever(std::unique_ptr<Implementation> implementation);

template <class F>
struct CallableTraits : CallableTraits<decltype(&F::operator())> {};
template <class C, class R, class Self, class... P>
struct CallableTraits<R (C::*)(Self, P...) const> {
    using Result = R;
    using Receiver = Self;
    using Parameters = std::tuple<P...>;
};
template <class C, class R, class Self, class... P>
struct CallableTraits<R (C::*)(Self, P...)> : CallableTraits<R (C::*)(Self, P...) const> {};
template <class R, class Self, class... P>
struct CallableTraits<R (*)(Self, P...)> {
    using Result = R;
    using Receiver = Self;
    using Parameters = std::tuple<P...>;
};

template <class R, class Parameters>
struct ClosureFor;
template <class R, class... P>
struct ClosureFor<R, std::tuple<P...>> {
    using Type = ClosureImplementation<std::decay_t<R>, std::decay_t<P>...>;
};

template <class Signature>
struct ClosureForSignature;
template <class R, class... P>
struct ClosureForSignature<R(P...)> {
    using Type = ClosureImplementation<std::decay_t<R>, std::decay_t<P>...>;
};

// Runs imp when its signature is R(P...); otherwise reports and returns R{}.
template <class R, class... P>
R invokeChecked(Imp imp, Object* self, Selector selector, const P&... args)
{
    using Closure = ClosureImplementation<R, P...>;
    if (!imp->typeEncoding().hasSignature(typeid(typename Closure::Signature))) {
        reportSignatureMismatch(self, selector, imp->typeEncoding(), TypeEncoding::of<R, P...>());
        return R();
    }
    try {
        return static_cast<const Closure*>(imp)->invoke(self, args...);
    } catch (const std::exception& e) {
        reportThrow(self, selector, e.what());
    } catch (...) {
        reportThrow(self, selector, "an exception that is not a std::exception");
    }
    return R();
}

template <class Signature>
struct InvokeAs;
template <class R, class... P>
struct InvokeAs<R(P...)> {
    using Result = std::decay_t<R>;
    static R invoke(Imp imp, Object* self, Selector selector, const std::decay_t<P>&... args)
    {
        return invokeChecked<std::decay_t<R>, std::decay_t<P>...>(imp, self, selector, args...);
    }
};

}  // namespace detail

// An implementation from a closure whose first parameter is the receiver (Object* self), e.g.
// makeImp([](Object* self, const std::string& name) -> bool { ... }). Parameters are taken by value
// or const reference; out-arguments are pointers.
template <class F>
Imp makeImp(F&& closure)
{
    using Traits = detail::CallableTraits<std::decay_t<F>>;
    static_assert(std::is_same_v<typename Traits::Receiver, Object*>, "the first parameter of an implementation is Object* self");
    static_assert(!std::is_reference_v<typename Traits::Result>, "an implementation returns a value");
    using Closure = typename detail::ClosureFor<typename Traits::Result, typename Traits::Parameters>::Type;
    return detail::keepForever(std::make_unique<Closure>(typename Closure::Function(std::forward<F>(closure))));
}

// The same with the signature given (for generic lambdas): makeImp<void(int)>(closure).
template <class Signature, class F, std::enable_if_t<std::is_function_v<Signature>, int> = 0>
Imp makeImp(F&& closure)
{
    using Closure = typename detail::ClosureForSignature<Signature>::Type;
    return detail::keepForever(std::make_unique<Closure>(typename Closure::Function(std::forward<F>(closure))));
}

template <class R, class... A, std::enable_if_t<!std::is_function_v<R>, int>>
R Implementation::call(Object* self, A&&... args) const
{
    if (!self)
        return R();
    return detail::invokeChecked<R, std::decay_t<A>...>(this, self, Selector(), args...);
}

template <class Signature, class... A, std::enable_if_t<std::is_function_v<Signature>, int>>
auto Implementation::call(Object* self, A&&... args) const
{
    using R = typename detail::InvokeAs<Signature>::Result;
    if (!self)
        return R();
    return detail::InvokeAs<Signature>::invoke(this, self, Selector(), std::forward<A>(args)...);
}

}  // namespace zentari::platform::runtime
