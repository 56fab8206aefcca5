#pragma once

#include <mutex>
#include <vector>

#include "platform/standins/keychain/KeychainBackend.h"

namespace zentari::platform::keychain {

// A keychain that lives in the process's memory and holds generic and Internet passwords; it has
// no certificates, keys or identities. An Internet password is identified by its server and
// account, a generic one by its service and account: a second item with the same identity is a
// duplicate. Items match a query when they are of its class and have every attribute it names;
// they are found in the order they were added. Adding sets the creation and modification dates
// (from zentari::platform::Clock), updating the modification date.
class MemoryKeychainBackend : public KeychainBackend {
public:
    OSStatus add(const Map& attributes) override;
    OSStatus copyMatching(const Map& query, Value* result) override;
    OSStatus update(const Map& query, const Map& changes) override;
    OSStatus remove(const Map& query) override;

private:
    // Attributes with the class, the dates and, under kSecValueData, the password data.
    using Item = Map;

    static bool isStoredClass(const Value& itemClass);
    static bool isKnownClass(const Value& itemClass);
    static bool isValidContent(const Map& attributes);
    static bool matches(const Item& item, const Map& query);
    static Value identity(const Item& item);
    static Value resultFor(const Item& item, bool attributes, bool data);
    static bool hasDuplicates(const std::vector<Item>& items);

    std::mutex mutex_;
    std::vector<Item> items_;
};

}  // namespace zentari::platform::keychain
