#include "platform/standins/runtime/DispatchFailure.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/Object.h"
#include "platform/standins/runtime/TypeEncoding.h"
#include "platform/system/Console.h"

namespace zentari::platform::runtime {

namespace {

struct HandlerSlot {
    std::mutex mutex;
    std::shared_ptr<const DispatchFailureHandler> handler;
};

HandlerSlot& slot()
{
    static HandlerSlot* s = new HandlerSlot;
    return *s;
}

thread_local bool reporting = false;

std::string address(const void* p)
{
    return addressText(p);
}

bool isClassObject(const Object* receiver)
{
    const Class* cls = receiver ? receiver->getClass() : nullptr;
    return cls && cls->isMetaClass();
}

// "-[Class selector]" for an instance, "+[Class selector]" for a class.
std::string methodName(const Object* receiver, Selector selector)
{
    return std::string(isClassObject(receiver) ? "+[" : "-[") + (receiver ? receiver->className() : "nil") + " " +
           selector.name() + "]";
}

void report(DispatchFailure failure)
{
    if (reporting)
        return;
    reporting = true;
    std::shared_ptr<const DispatchFailureHandler> handler;
    {
        std::lock_guard lock(slot().mutex);
        handler = slot().handler;
    }
    try {
        if (handler)
            (*handler)(failure);
        else
            Console::writeLine(failure.text);
    } catch (...) {
        // A handler's failure is not the sender's.
    }
    reporting = false;
}

}  // namespace

void setDispatchFailureHandler(DispatchFailureHandler handler)
{
    auto shared = handler ? std::make_shared<const DispatchFailureHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(slot().mutex);
    slot().handler = std::move(shared);
}

namespace detail {

void reportUnrecognizedSelector(const Object* receiver, Selector selector)
{
    std::string text = methodName(receiver, selector) + ": unrecognized selector sent to " +
                       (isClassObject(receiver) ? "class " : "instance ") + address(receiver);
    if (!receiver->getClass())
        text = methodName(receiver, selector) + ": sent to an object without a class, " + address(receiver);
    report({DispatchFailure::Kind::UnrecognizedSelector, receiver ? receiver->className() : "", selector.name(), std::move(text)});
}

void reportSignatureMismatch(const Object* receiver, Selector selector, const TypeEncoding& implemented, const TypeEncoding& sent)
{
    std::string where = selector ? methodName(receiver, selector) : "An implementation";
    report({DispatchFailure::Kind::SignatureMismatch, selector && receiver ? receiver->className() : "", selector.name(),
            where + ": sent as " + sent.signatureName() + " but implemented as " + implemented.signatureName()});
}

void reportThrow(const Object* receiver, Selector selector, const char* what)
{
    std::string where = selector ? methodName(receiver, selector) : "An implementation";
    report({DispatchFailure::Kind::ImplementationThrew, selector && receiver ? receiver->className() : "", selector.name(),
            where + ": the implementation threw: " + (what ? what : "")});
}

}  // namespace detail

}  // namespace zentari::platform::runtime
