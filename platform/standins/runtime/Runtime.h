#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace zentari::platform::runtime {

class Class;
class Protocol;

// Domain and codes of the runtime's errors.
inline constexpr const char* kRuntimeErrorDomain = "PlatformRuntimeErrorDomain";
enum RuntimeErrorCode : int64_t {
    kRuntimeErrorInvalidArgument = 1,  // a null class, selector or implementation
    kRuntimeErrorSelectorOwned = 2,    // the class already has its own method of that selector
    kRuntimeErrorTypeMismatch = 3,     // an implementation of another type encoding
    kRuntimeErrorNameInUse = 4,        // a class or protocol of that name exists or is being built
    kRuntimeErrorNotRegistrable = 5,   // a class pair registered twice, disposed, or built with errors
};

// The registered class of that name, or nullptr.
Class* lookUpClass(std::string_view name);
// Every registered class (no metaclasses), in registration order.
std::vector<Class*> classList();
// The root class, NSObject.
Class* rootClass();
// The registered protocol of that name, or nullptr.
const Protocol* lookUpProtocol(std::string_view name);

// Calls observer with every class registered from now on, right after its registration, on the
// registering thread, with no runtime lock held; with includeExisting, first (on this thread) with
// every class already registered. No class is missed or seen twice in between. The observer may
// use the runtime; exceptions it lets escape are dropped. Returns an id for removal; a
// registration already under way may still call a removed observer once.
uint64_t observeClassRegistrations(std::function<void(Class*)> observer, bool includeExisting = true);
void removeClassRegistrationObserver(uint64_t id);

}  // namespace zentari::platform::runtime
