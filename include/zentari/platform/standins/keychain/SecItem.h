#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zentari/platform/standins/keychain/KeychainBackend.h"

namespace zentari::platform::keychain {

// The platform's keychain calls, on the process's keychain backend (in memory unless replaced).
// Queries are maps of the keys in KeychainKeys.h; password data is Bytes.
OSStatus SecItemAdd(const Map& attributes);
OSStatus SecItemCopyMatching(const Map& query, Value* result);
OSStatus SecItemUpdate(const Map& query, const Map& attributesToUpdate);
OSStatus SecItemDelete(const Map& query);
// The platform's text for a status; nullopt for a status it does not know.
std::optional<std::string> SecCopyErrorMessageString(OSStatus status);

// Replaces the process's backend (nullptr installs a new empty in-memory one); returns the previous.
std::shared_ptr<KeychainBackend> setKeychainBackend(std::shared_ptr<KeychainBackend> backend);

}  // namespace zentari::platform::keychain
