#include "platform/standins/runtime/ClassBuilder.h"

#include "platform/standins/runtime/Registry.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform::runtime {

ClassBuilder::ClassBuilder(std::string_view name, Class* superclass)
{
    Error error;
    cls_ = Registry::instance().allocateClassPair(name, superclass, &error);
    if (!cls_)
        error_ = error;
}

ClassBuilder::ClassBuilder(ClassBuilder&& other) noexcept : cls_(other.cls_), error_(std::move(other.error_))
{
    other.cls_ = nullptr;
}

ClassBuilder::~ClassBuilder()
{
    if (cls_ && !cls_->isRegistered())
        Registry::instance().disposeClassPair(cls_);
}

void ClassBuilder::fail(Error error)
{
    if (!error_)
        error_ = std::move(error);
}

ClassBuilder& ClassBuilder::add(Class* target, Selector selector, Imp imp, const TypeEncoding& encoding)
{
    Error error;
    if (target && !target->addMethod(selector, imp, encoding, &error))
        fail(error);
    return *this;
}

ClassBuilder& ClassBuilder::instanceMethod(Selector selector, Imp imp)
{
    return add(cls_, selector, imp, imp ? imp->typeEncoding() : TypeEncoding());
}

ClassBuilder& ClassBuilder::instanceMethod(Selector selector, Imp imp, const TypeEncoding& encoding)
{
    return add(cls_, selector, imp, encoding);
}

ClassBuilder& ClassBuilder::classMethod(Selector selector, Imp imp)
{
    return add(cls_ ? cls_->metaclass() : nullptr, selector, imp, imp ? imp->typeEncoding() : TypeEncoding());
}

ClassBuilder& ClassBuilder::classMethod(Selector selector, Imp imp, const TypeEncoding& encoding)
{
    return add(cls_ ? cls_->metaclass() : nullptr, selector, imp, encoding);
}

ClassBuilder& ClassBuilder::adopt(const Protocol* protocol)
{
    if (cls_)
        cls_->addProtocol(protocol);
    return *this;
}

bool ClassBuilder::isBuilding(const char* step)
{
    if (cls_ && cls_->isRegistered()) {
        fail(Error(kRuntimeErrorDomain, kRuntimeErrorNotRegistrable, std::string(step) + " of a registered class cannot change"));
        return false;
    }
    return cls_ != nullptr;
}

ClassBuilder& ClassBuilder::property(std::string_view name, std::string_view attributes)
{
    if (isBuilding("The properties"))
        cls_->properties_.emplace_back(std::string(name), std::string(attributes));
    return *this;
}

ClassBuilder& ClassBuilder::allocator(Class::Allocator allocator)
{
    if (isBuilding("The allocator"))
        cls_->allocator_ = std::move(allocator);
    return *this;
}

Class* ClassBuilder::registerClass(Error* error)
{
    if (error_) {
        assignError(error, *error_);
        return nullptr;
    }
    if (!cls_ || cls_->isRegistered()) {
        assignError(error, Error(kRuntimeErrorDomain, kRuntimeErrorNotRegistrable, "The class pair cannot be registered"));
        return nullptr;
    }
    if (!Registry::instance().registerClassPair(cls_, error))
        return nullptr;
    return cls_;
}

}  // namespace zentari::platform::runtime
