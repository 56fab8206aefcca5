#include "Monitors/CoreData/Observing/ZTCDOHooks.h"

#include <atomic>
#include <mutex>

#include "Core/Environment/ZTEnvironment.h"
#include "Core/Utilities/ZTPropertyAccessor.h"
#include "Core/Utilities/ZTSwizzleSelector.h"
#include "Monitors/CoreData/Observing/ZTCDContextAssignedToParentEvent.h"
#include "Monitors/CoreData/Observing/ZTCDContextAssignedToStoreEvent.h"
#include "Monitors/CoreData/Observing/ZTCDContextRemovedEvent.h"
#include "Monitors/CoreData/Observing/ZTCDOEventDispatcher.h"
#include "Monitors/CoreData/Observing/ZTCDOKeys.h"
#include "Monitors/CoreData/Observing/ZTCDOPSCAddedEvent.h"
#include "Monitors/CoreData/Observing/ZTCDStoreAddedEvent.h"
#include "Monitors/CoreData/Observing/ZTCDStoreRemovedEvent.h"
#include "Monitors/CoreData/ZTCDMetadataBuilder.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/ObjectStoreClasses.h"
#include "platform/standins/objectstore/PersistentStore.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "platform/standins/runtime/MessageSend.h"

namespace os = zentari::platform::objectstore;
using zentari::platform::Error;
using zentari::platform::Map;
using zentari::platform::Value;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::makeImp;
using zentari::platform::runtime::msgSend;
using zentari::platform::runtime::Object;
using zentari::platform::runtime::Selector;

namespace {

std::atomic<bool> hooksInstalled{false};

Selector replacementOf(const char* selector)
{
    return Selector::named(std::string("ztr_") + selector);
}

void install(Class* cls, const char* selector, zentari::platform::runtime::Imp replacement)
{
    cls->addMethod(replacementOf(selector), replacement);
    ztr_swizzle_selector(Selector::named(selector), cls);
}

void raise(std::shared_ptr<ZTCoreDataEvent> event, Object* sender)
{
    ZTCDOEventDispatcher::defaultDispatcher().processEvent(event, sender ? sender->retain() : nullptr);
}

void raiseContextEvent(Object* self, bool toParent)
{
    auto* context = dynamic_cast<os::ManagedObjectContext*>(self);
    if (!context)
        return;
    assignUUID(self, &kCDOManagedObjectContextUUIDKey);
    Map payload = ZTCDMetadataBuilder().metadataForContext(context);
    if (toParent)
        raise(std::make_shared<ZTCDContextAssignedToParentEvent>(std::move(payload)), self);
    else
        raise(std::make_shared<ZTCDContextAssignedToStoreEvent>(std::move(payload)), self);
}

// The host's out-argument receives what the call produced (nothing when it set nothing).
struct ErrorProxy {
    Error local;
    bool produced() const { return !local.domain().empty(); }
    void handOver(Error* outError, Object* sender, bool success)
    {
        std::optional<Error> produced = this->produced() ? std::optional<Error>(local) : std::nullopt;
        ZTCDOEventDispatcher::defaultDispatcher().handleOutError(outError, produced, sender, success);
    }
};

// Success tests of the error-returning calls, by result type.
bool returnedYes(const bool& result)
{
    return result;
}
bool returnedObject(const Id& result)
{
    return result != nullptr;
}
bool returnedValue(const Value& result)
{
    return !result.isNil();
}
bool returnedCount(const uint64_t& result)
{
    return result != os::ManagedObjectContext::kNotFound;
}

enum class Sender { Receiver, None };

// One replacement for every call that reports failure through an error out-argument, its last
// argument: the replaced implementation runs with an error variable of our own, the dispatcher
// hands that error to the caller's out-argument and raises "error" when the success test fails,
// and the result goes back unchanged. Class methods have no sender.
template <class R, class... P>
struct ErrorProxyHook {
    using SuccessTest = bool (*)(const R&);

    static zentari::platform::runtime::Imp replacement(const char* selector, SuccessTest succeeded, Sender sender)
    {
        Selector replaced = replacementOf(selector);
        return makeImp([replaced, succeeded, sender](Object* self, const P&... arguments, Error* error) -> R {
            ErrorProxy proxy;
            R result = msgSend<R>(self, replaced, arguments..., &proxy.local);
            proxy.handOver(error, sender == Sender::Receiver ? self : nullptr, succeeded(result));
            return result;
        });
    }
    static void installInstanceMethod(Class* cls, const char* selector, SuccessTest succeeded)
    {
        install(cls, selector, replacement(selector, succeeded, Sender::Receiver));
    }
    static void installClassMethod(Class* cls, const char* selector, SuccessTest succeeded)
    {
        cls->metaclass()->addMethod(replacementOf(selector), replacement(selector, succeeded, Sender::None));
        ztr_swizzle_selector(Selector::named(selector), cls);
    }
};

}  // namespace

void ZTCDOHooks::load()
{
    if (!ZTEnvironment::injectionAllowed())
        return;
    static std::once_flag once;
    std::call_once(once, [] {
        installContextHooks();
        installManagedObjectHooks();
        installCoordinatorHooks();
        installModelHooks();
        hooksInstalled.store(true);
    });
}

bool ZTCDOHooks::installed()
{
    return hooksInstalled.load();
}

void ZTCDOHooks::installContextHooks()
{
    Class* cls = os::ObjectStoreClasses::context();
    install(cls, "setPersistentStoreCoordinator:", makeImp([](Object* self, const Id& coordinator) {
                msgSend<void>(self, replacementOf("setPersistentStoreCoordinator:"), coordinator);
                raiseContextEvent(self, false);
            }));
    install(cls, "setParentContext:", makeImp([](Object* self, const Id& parent) {
                msgSend<void>(self, replacementOf("setParentContext:"), parent);
                raiseContextEvent(self, true);
            }));
    install(cls, "dealloc", makeImp([](Object* self) {
                Value id = ZTPropertyAccessor::associatedValueForKey(&kCDOManagedObjectContextUUIDKey, self);
                raise(std::make_shared<ZTCDContextRemovedEvent>(id.isString() ? Map{{"uuid", id}} : Map{}), nullptr);
                msgSend<void>(self, replacementOf("dealloc"));
            }));
    ErrorProxyHook<bool>::installInstanceMethod(cls, "save:", returnedYes);
    ErrorProxyHook<uint64_t, Id>::installInstanceMethod(cls, "countForFetchRequest:error:", returnedCount);
    ErrorProxyHook<Value, Id>::installInstanceMethod(cls, "executeFetchRequest:error:", returnedValue);
    ErrorProxyHook<Id, Id>::installInstanceMethod(cls, "existingObjectWithID:error:", returnedObject);
    ErrorProxyHook<Value, Id>::installInstanceMethod(cls, "executeRequest:error:", returnedValue);
    ErrorProxyHook<bool, zentari::platform::Array>::installInstanceMethod(cls, "obtainPermanentIDsForObjects:error:", returnedYes);
    ErrorProxyHook<bool, Value*, std::string>::installInstanceMethod(cls, "validateValue:forKey:error:", returnedYes);
    ErrorProxyHook<bool, Id>::installInstanceMethod(cls, "setQueryGenerationFromToken:error:", returnedYes);
}

void ZTCDOHooks::installManagedObjectHooks()
{
    Class* cls = os::ObjectStoreClasses::managedObject();
    ErrorProxyHook<bool, Value*, std::string>::installInstanceMethod(cls, "validateValue:forKey:error:", returnedYes);
    ErrorProxyHook<bool>::installInstanceMethod(cls, "validateForDelete:", returnedYes);
    ErrorProxyHook<bool>::installInstanceMethod(cls, "validateForInsert:", returnedYes);
    ErrorProxyHook<bool>::installInstanceMethod(cls, "validateForUpdate:", returnedYes);
}

void ZTCDOHooks::installCoordinatorHooks()
{
    Class* cls = os::ObjectStoreClasses::coordinator();
    install(cls, "initWithManagedObjectModel:", makeImp([](Object* self, const Id& model) -> Id {
                Id coordinator = msgSend<Id>(self, replacementOf("initWithManagedObjectModel:"), model);
                auto* described = dynamic_cast<os::PersistentStoreCoordinator*>(coordinator.get());
                if (!described)
                    return coordinator;
                assignUUID(described, &kCDOStoreCoordinatorUUIDKey);
                raise(std::make_shared<ZTCDOPSCAddedEvent>(ZTCDMetadataBuilder().metadataForPSC(described)), described);
                return coordinator;
            }));
    install(cls, "addPersistentStoreWithType:configuration:URL:options:error:",
            makeImp([](Object* self, const std::string& type, const Value& configuration, const Value& url, const Map& options,
                       Error* error) -> Id {
                ErrorProxy proxy;
                Id store = msgSend<Id>(self, replacementOf("addPersistentStoreWithType:configuration:URL:options:error:"), type,
                                       configuration, url, options, &proxy.local);
                auto* added = dynamic_cast<os::PersistentStore*>(store.get());
                if (!added) {
                    proxy.handOver(error, self, false);
                    return store;
                }
                assignUUID(added, &kCDOStoreUUIDKey);
                raise(std::make_shared<ZTCDStoreAddedEvent>(ZTCDMetadataBuilder().metadataForStore(added)), self);
                return store;
            }));
    install(cls, "removePersistentStore:error:", makeImp([](Object* self, const Id& store, Error* error) -> bool {
                ErrorProxy proxy;
                bool removed = msgSend<bool>(self, replacementOf("removePersistentStore:error:"), store, &proxy.local);
                auto* gone = dynamic_cast<os::PersistentStore*>(store.get());
                if (!removed || !gone) {
                    proxy.handOver(error, self, removed);
                    return removed;
                }
                raise(std::make_shared<ZTCDStoreRemovedEvent>(ZTCDMetadataBuilder().metadataForStore(gone)), self);
                return removed;
            }));
    // The completion receives the description whether or not the store was added, so only the
    // absence of an error counts as success.
    install(cls, "addPersistentStoreWithDescription:completionHandler:",
            makeImp([](Object* self, const Id& description, const os::PersistentStoreCoordinator::StoreCompletion& completion) {
                std::weak_ptr<Object> weakSelf = self->retain();
                os::PersistentStoreCoordinator::StoreCompletion observed =
                    [weakSelf, completion](const Id& described, const std::optional<Error>& error) {
                        Id coordinator = weakSelf.lock();
                        ZTCDOEventDispatcher::defaultDispatcher().handleOutError(nullptr, error, coordinator.get(), !error);
                        if (completion)
                            completion(described, error);
                    };
                msgSend<void>(self, replacementOf("addPersistentStoreWithDescription:completionHandler:"), description, observed);
            }));
    ErrorProxyHook<bool, zentari::platform::Url, std::string, Map>::installInstanceMethod(cls, "destroyPersistentStoreAtURL:withType:options:error:",
                                                                                 returnedYes);
    ErrorProxyHook<bool, zentari::platform::Url, Map, zentari::platform::Url, Map, std::string>::installInstanceMethod(
        cls, "replacePersistentStoreAtURL:destinationOptions:withPersistentStoreFromURL:sourceOptions:storeType:error:", returnedYes);
    ErrorProxyHook<Id, Id, zentari::platform::Url, Map, std::string>::installInstanceMethod(cls, "migratePersistentStore:toURL:options:withType:error:",
                                                                                   returnedObject);
    ErrorProxyHook<Value, Id, Id>::installInstanceMethod(cls, "executeRequest:withContext:error:", returnedValue);
    ErrorProxyHook<Value, std::string, zentari::platform::Url>::installClassMethod(cls, "metadataForPersistentStoreOfType:URL:error:", returnedValue);
    ErrorProxyHook<Value, std::string, zentari::platform::Url, Map>::installClassMethod(cls, "metadataForPersistentStoreOfType:URL:options:error:",
                                                                              returnedValue);
    ErrorProxyHook<bool, Map, std::string, zentari::platform::Url>::installClassMethod(cls, "setMetadata:forPersistentStoreOfType:URL:error:",
                                                                             returnedYes);
    ErrorProxyHook<bool, Map, std::string, zentari::platform::Url, Map>::installClassMethod(
        cls, "setMetadata:forPersistentStoreOfType:URL:options:error:", returnedYes);
}

void ZTCDOHooks::installModelHooks()
{
    install(os::ObjectStoreClasses::model(), "initWithContentsOfURL:", makeImp([](Object* self, const zentari::platform::Url& url) -> Id {
                Id model = msgSend<Id>(self, replacementOf("initWithContentsOfURL:"), url);
                if (model)
                    ZTPropertyAccessor::setAssociatedValue(Value(url.lastPathComponent()), model.get(), &kCDOModelNameKey);
                return model;
            }));
}

namespace {

// In place before the host's own start-up code makes its stores.
__attribute__((constructor)) void installCoreDataHooks()
{
    ZTCDOHooks::load();
}

}  // namespace
