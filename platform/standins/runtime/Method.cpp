#include "platform/standins/runtime/Method.h"

#include <mutex>

#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/Registry.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform::runtime {

namespace {

Error mismatch(const std::string& what, const TypeEncoding& a, const TypeEncoding& b)
{
    return Error(kRuntimeErrorDomain, kRuntimeErrorTypeMismatch, what + ": " + a.signatureName() + " is not " + b.signatureName());
}

}  // namespace

Imp Method::setImplementation(Imp imp, Error* error)
{
    if (!imp) {
        assignError(error, Error(kRuntimeErrorDomain, kRuntimeErrorInvalidArgument, "No implementation given"));
        return nullptr;
    }
    if (!(imp->typeEncoding() == encoding_)) {
        assignError(error, mismatch("Setting the implementation of " + selector_.name(), imp->typeEncoding(), encoding_));
        return nullptr;
    }
    std::lock_guard lock(Registry::instance().writeMutex());
    return imp_.exchange(imp, std::memory_order_acq_rel);
}

bool exchangeImplementations(Method* first, Method* second, Error* error)
{
    if (!first || !second) {
        assignError(error, Error(kRuntimeErrorDomain, kRuntimeErrorInvalidArgument, "Exchanging needs two methods"));
        return false;
    }
    if (!(first->typeEncoding() == second->typeEncoding())) {
        assignError(error, mismatch("Exchanging " + first->selector().name() + " and " + second->selector().name(),
                                    first->typeEncoding(), second->typeEncoding()));
        return false;
    }
    std::lock_guard lock(Registry::instance().writeMutex());
    Imp firstImp = first->imp_.load(std::memory_order_acquire);
    Imp secondImp = second->imp_.exchange(firstImp, std::memory_order_acq_rel);
    first->imp_.store(secondImp, std::memory_order_release);
    return true;
}

}  // namespace zentari::platform::runtime
