/*
 * Forwards the runtime's free functions to the one Registry, which keeps the state behind them.
 */
#include "platform/standins/runtime/Runtime.h"

#include "platform/standins/runtime/Registry.h"

namespace zentari::platform::runtime {

Class* lookUpClass(std::string_view name)
{
    return Registry::instance().lookUpClass(name);
}

std::vector<Class*> classList()
{
    return Registry::instance().classes();
}

Class* rootClass()
{
    // The registry first: making it registers NSObject, which itself asks for the root class.
    Registry& registry = Registry::instance();
    // Looked up once and kept. If this initialiser were the one to make the registry, the nested
    // rootClass call would enter the same initialiser again, which is undefined.
    static Class* root = registry.lookUpClass("NSObject");
    return root;
}

const Protocol* lookUpProtocol(std::string_view name)
{
    return Registry::instance().lookUpProtocol(name);
}

uint64_t observeClassRegistrations(std::function<void(Class*)> observer, bool includeExisting)
{
    return Registry::instance().addObserver(std::move(observer), includeExisting);
}

void removeClassRegistrationObserver(uint64_t id)
{
    Registry::instance().removeObserver(id);
}

}  // namespace zentari::platform::runtime
