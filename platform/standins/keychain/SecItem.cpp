#include "platform/standins/keychain/SecItem.h"

#include <map>
#include <mutex>

#include "platform/standins/keychain/MemoryKeychainBackend.h"

namespace zentari::platform::keychain {

namespace {

std::mutex& backendMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<KeychainBackend>& installedBackend()
{
    static std::shared_ptr<KeychainBackend> backend = std::make_shared<MemoryKeychainBackend>();
    return backend;
}

std::shared_ptr<KeychainBackend> backend()
{
    std::lock_guard lock(backendMutex());
    return installedBackend();
}

}  // namespace

OSStatus SecItemAdd(const Map& attributes)
{
    return backend()->add(attributes);
}

OSStatus SecItemCopyMatching(const Map& query, Value* result)
{
    Value found;
    OSStatus status = backend()->copyMatching(query, &found);
    if (result)
        *result = status == errSecSuccess ? std::move(found) : Value();
    return status;
}

OSStatus SecItemUpdate(const Map& query, const Map& attributesToUpdate)
{
    return backend()->update(query, attributesToUpdate);
}

OSStatus SecItemDelete(const Map& query)
{
    return backend()->remove(query);
}

std::optional<std::string> SecCopyErrorMessageString(OSStatus status)
{
    static const std::map<OSStatus, std::string> texts{
        {errSecSuccess, "No error."},
        {errSecUnimplemented, "Function or operation not implemented."},
        {errSecParam, "One or more parameters passed to a function were not valid."},
        {errSecNotAvailable, "No keychain is available."},
        {errSecAuthFailed, "The user name or passphrase you entered is not correct."},
        {errSecDuplicateItem, "The specified item already exists in the keychain."},
        {errSecItemNotFound, "The specified item could not be found in the keychain."},
        {errSecInteractionNotAllowed, "User interaction is not allowed."},
    };
    auto found = texts.find(status);
    return found == texts.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::shared_ptr<KeychainBackend> setKeychainBackend(std::shared_ptr<KeychainBackend> backend)
{
    if (!backend)
        backend = std::make_shared<MemoryKeychainBackend>();
    std::lock_guard lock(backendMutex());
    installedBackend().swap(backend);
    return backend;
}

}  // namespace zentari::platform::keychain
