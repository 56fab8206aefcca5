#include "platform/standins/runtime/Registry.h"

#include <algorithm>

#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform::runtime {

namespace {

thread_local bool bootstrapping = false;

Error runtimeError(RuntimeErrorCode code, const std::string& text)
{
    return Error(kRuntimeErrorDomain, code, text);
}

}  // namespace

Registry& Registry::instance()
{
    static Registry* registry = new Registry;
    static std::once_flag bootstrapped;
    // The root classes are registered through the public API, which comes back here.
    if (!bootstrapping)
        std::call_once(bootstrapped, [] {
            bootstrapping = true;
            registerRootClasses();
            bootstrapping = false;
        });
    return *registry;
}

Class* Registry::lookUpClass(std::string_view name)
{
    std::lock_guard lock(mutex_);
    auto it = registered_.find(std::string(name));
    return it == registered_.end() ? nullptr : it->second;
}

std::vector<Class*> Registry::classes()
{
    std::lock_guard lock(mutex_);
    return order_;
}

Class* Registry::makeClassPairLocked(std::string_view name, Class* superclass)
{
    std::shared_ptr<Class> cls(new Class(std::string(name), superclass, false));
    // The root metaclass has the root class as superclass and is its own class.
    Class* superMeta = superclass ? superclass->metaclass() : cls.get();
    std::shared_ptr<Class> meta(new Class(std::string(name), superMeta, true));
    meta->base_ = cls.get();
    detail::setInitialClass(cls.get(), meta.get());
    detail::setInitialClass(meta.get(), superclass ? superMeta->metaclass() : meta.get());
    cls->allocator_ = superclass ? superclass->allocator_ : Class::Allocator();
    // Linked before registration, so that methods added to a superclass meanwhile flush the caches.
    if (superclass)
        superclass->subclasses_.push_back(cls.get());
    superMeta->subclasses_.push_back(meta.get());
    kept_.push_back(meta);
    kept_.push_back(cls);
    return cls.get();
}

Class* Registry::allocateClassPair(std::string_view name, Class* superclass, Error* error)
{
    std::lock_guard lock(mutex_);
    std::string key(name);
    if (name.empty() || registered_.count(key) || pending_.count(key)) {
        assignError(error, runtimeError(kRuntimeErrorNameInUse, "A class named \"" + key + "\" exists already"));
        return nullptr;
    }
    bool isRoot = !superclass && order_.empty() && bootstrapping;
    if (!isRoot && (!superclass || !superclass->isRegistered() || superclass->isMetaClass())) {
        assignError(error, runtimeError(kRuntimeErrorInvalidArgument, "The superclass of \"" + key + "\" is not a registered class"));
        return nullptr;
    }
    Class* cls = makeClassPairLocked(name, superclass);
    pending_.emplace(key, cls);
    return cls;
}

bool Registry::registerClassPair(Class* cls, Error* error)
{
    std::vector<std::shared_ptr<const Observer>> observers;
    {
        std::lock_guard lock(mutex_);
        auto it = cls ? pending_.find(cls->name()) : pending_.end();
        if (it == pending_.end() || it->second != cls) {
            assignError(error, runtimeError(kRuntimeErrorNotRegistrable, "The class is not a class pair being built"));
            return false;
        }
        pending_.erase(it);
        registered_.emplace(cls->name(), cls);
        order_.push_back(cls);
        cls->metaclass()->registered_.store(true, std::memory_order_release);
        cls->registered_.store(true, std::memory_order_release);
        for (const auto& [id, observer] : observers_)
            observers.push_back(observer);
    }
    notify(observers, cls);
    return true;
}

void Registry::disposeClassPair(Class* cls)
{
    std::lock_guard lock(mutex_);
    auto it = cls ? pending_.find(cls->name()) : pending_.end();
    if (it == pending_.end() || it->second != cls)
        return;
    pending_.erase(it);
    // The objects stay in kept_: code may still hold the pointers.
    auto unlink = [](Class* from, Class* sub) {
        if (!from)
            return;
        auto& subs = from->subclasses_;
        subs.erase(std::remove(subs.begin(), subs.end(), sub), subs.end());
    };
    unlink(cls->superclass(), cls);
    unlink(cls->metaclass()->superclass(), cls->metaclass());
}

const Protocol* Registry::lookUpProtocol(std::string_view name)
{
    std::lock_guard lock(mutex_);
    auto it = protocols_.find(std::string(name));
    return it == protocols_.end() ? nullptr : it->second.get();
}

const Protocol* Registry::registerProtocol(std::unique_ptr<Protocol> protocol, Error* error)
{
    std::lock_guard lock(mutex_);
    if (protocol->name().empty() || protocols_.count(protocol->name())) {
        assignError(error, runtimeError(kRuntimeErrorNameInUse, "A protocol named \"" + protocol->name() + "\" exists already"));
        return nullptr;
    }
    const Protocol* registered = protocol.get();
    protocols_.emplace(protocol->name(), std::move(protocol));
    return registered;
}

uint64_t Registry::addObserver(Observer observer, bool includeExisting)
{
    auto shared = std::make_shared<const Observer>(std::move(observer));
    std::vector<Class*> existing;
    uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextObserverId_++;
        observers_.emplace_back(id, shared);
        if (includeExisting)
            existing = order_;
    }
    for (Class* cls : existing)
        notify({shared}, cls);
    return id;
}

void Registry::removeObserver(uint64_t id)
{
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void Registry::notify(const std::vector<std::shared_ptr<const Observer>>& observers, Class* cls)
{
    for (const auto& observer : observers) {
        try {
            (*observer)(cls);
        } catch (...) {
            // An observer's failure is its own; the registration stands.
        }
    }
}

}  // namespace zentari::platform::runtime
