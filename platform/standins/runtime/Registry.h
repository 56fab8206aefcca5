#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/Protocol.h"
#include "platform/values/Error.h"

namespace zentari::platform::runtime {

// The runtime's process-wide state: registered classes and protocols, the class-registration
// observers, and the one lock of every change to classes, methods and protocols. Sends never take
// it. Made on first use, with NSObject and the array classes registered, and never destroyed.
class Registry {
public:
    using Observer = std::function<void(Class*)>;

    static Registry& instance();

    std::mutex& writeMutex() { return mutex_; }

    Class* lookUpClass(std::string_view name);
    std::vector<Class*> classes();

    // A new class and its metaclass, not yet registered; nullptr when the name is in use (by a
    // registered class or one being built) or the superclass is not registered.
    Class* allocateClassPair(std::string_view name, Class* superclass, Error* error);
    bool registerClassPair(Class* cls, Error* error);
    void disposeClassPair(Class* cls);

    const Protocol* lookUpProtocol(std::string_view name);
    const Protocol* registerProtocol(std::unique_ptr<Protocol> protocol, Error* error);

    uint64_t addObserver(Observer observer, bool includeExisting);
    void removeObserver(uint64_t id);

private:
    Registry() = default;

    Class* makeClassPairLocked(std::string_view name, Class* superclass);
    static void notify(const std::vector<std::shared_ptr<const Observer>>& observers, Class* cls);

    std::mutex mutex_;
    std::unordered_map<std::string, Class*> registered_;
    std::unordered_map<std::string, Class*> pending_;
    std::vector<Class*> order_;
    std::vector<std::shared_ptr<Class>> kept_;
    std::unordered_map<std::string, std::unique_ptr<const Protocol>> protocols_;
    std::vector<std::pair<uint64_t, std::shared_ptr<const Observer>>> observers_;
    uint64_t nextObserverId_ = 1;
};

// Registers NSObject, NSMutableArray and the concrete mutable array; run once by Registry::instance.
void registerRootClasses();

}  // namespace zentari::platform::runtime
