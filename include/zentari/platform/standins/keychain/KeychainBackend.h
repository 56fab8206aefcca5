#pragma once

#include "zentari/platform/standins/keychain/KeychainStatus.h"
#include "zentari/platform/values/Map.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::keychain {

// Where keychain items live. Calls come from any thread; a backend serialises them itself.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    virtual OSStatus add(const Map& attributes) = 0;
    // On success result holds what the query's return keys and match limit ask for.
    virtual OSStatus copyMatching(const Map& query, Value* result) = 0;
    virtual OSStatus update(const Map& query, const Map& changes) = 0;
    virtual OSStatus remove(const Map& query) = 0;
};

}  // namespace zentari::platform::keychain
