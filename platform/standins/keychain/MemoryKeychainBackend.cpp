#include "platform/standins/keychain/MemoryKeychainBackend.h"

#include <unordered_set>

#include "platform/standins/keychain/KeychainKeys.h"
#include "platform/system/Clock.h"

namespace zentari::platform::keychain {

namespace {

// Query keys that say how to search or what to return, not what to match.
bool isSearchKey(const Value& key)
{
    const std::string* name = key.string();
    return name && (name->starts_with("m_") || name->starts_with("r_"));
}

bool isTrue(const Value& value)
{
    return value.boolValue();
}

}  // namespace

bool MemoryKeychainBackend::isStoredClass(const Value& itemClass)
{
    return itemClass == Value(kSecClassGenericPassword) || itemClass == Value(kSecClassInternetPassword);
}

bool MemoryKeychainBackend::isKnownClass(const Value& itemClass)
{
    return isStoredClass(itemClass) || itemClass == Value(kSecClassCertificate) || itemClass == Value(kSecClassKey) ||
           itemClass == Value(kSecClassIdentity);
}

bool MemoryKeychainBackend::isValidContent(const Map& attributes)
{
    for (const char* key : {kSecAttrServer, kSecAttrAccount, kSecAttrService})
        if (attributes.contains(Value(key)) && !attributes[key].isString())
            return false;
    return !attributes.contains(Value(kSecValueData)) || attributes[kSecValueData].isData();
}

bool MemoryKeychainBackend::matches(const Item& item, const Map& query)
{
    for (const auto& [key, value] : query) {
        if (isSearchKey(key) || key == Value(kSecValueData))
            continue;
        if (!item.contains(key) || item.get(key) != value)
            return false;
    }
    return true;
}

Value MemoryKeychainBackend::identity(const Item& item)
{
    const char* secondKey = item[kSecClass] == Value(kSecClassInternetPassword) ? kSecAttrServer : kSecAttrService;
    auto text = [&](const char* key) { return item[key].string() ? *item[key].string() : std::string(); };
    return Value(Array{item[kSecClass], text(secondKey), text(kSecAttrAccount)});
}

Value MemoryKeychainBackend::resultFor(const Item& item, bool attributes, bool data)
{
    if (!attributes)
        return data ? item[kSecValueData] : Value();
    Map result;
    for (const auto& [key, value] : item)
        if (data || key != Value(kSecValueData))
            result.set(key, value);
    return Value(std::move(result));
}

bool MemoryKeychainBackend::hasDuplicates(const std::vector<Item>& items)
{
    std::unordered_set<Value, ValueHash> seen;
    for (const auto& item : items)
        if (!seen.insert(identity(item)).second)
            return true;
    return false;
}

OSStatus MemoryKeychainBackend::add(const Map& attributes)
{
    const Value& itemClass = attributes[kSecClass];
    if (!isKnownClass(itemClass) || !isValidContent(attributes))
        return errSecParam;
    if (!isStoredClass(itemClass))
        return errSecUnimplemented;
    Item item;
    for (const auto& [key, value] : attributes)
        if (!isSearchKey(key))
            item.set(key, value);
    Date now = Clock::current().now();
    item.set(Value(kSecAttrCreationDate), Value(now));
    item.set(Value(kSecAttrModificationDate), Value(now));

    std::lock_guard lock(mutex_);
    std::vector<Item> after = items_;
    after.push_back(item);
    if (hasDuplicates(after))
        return errSecDuplicateItem;
    items_ = std::move(after);
    return errSecSuccess;
}

OSStatus MemoryKeychainBackend::copyMatching(const Map& query, Value* result)
{
    if (!isKnownClass(query[kSecClass]))
        return errSecParam;
    bool all = query[kSecMatchLimit] == Value(kSecMatchLimitAll);
    bool attributes = isTrue(query[kSecReturnAttributes]);
    bool data = isTrue(query[kSecReturnData]);

    std::lock_guard lock(mutex_);
    Array found;
    for (const auto& item : items_) {
        if (!matches(item, query))
            continue;
        found.push_back(resultFor(item, attributes, data));
        if (!all)
            break;
    }
    if (found.empty())
        return errSecItemNotFound;
    if (result)
        *result = all ? Value(std::move(found)) : found.front();
    return errSecSuccess;
}

OSStatus MemoryKeychainBackend::update(const Map& query, const Map& changes)
{
    if (!isKnownClass(query[kSecClass]) || changes.contains(Value(kSecClass)) || !isValidContent(changes))
        return errSecParam;
    Date now = Clock::current().now();

    std::lock_guard lock(mutex_);
    std::vector<Item> after = items_;
    bool changed = false;
    for (auto& item : after) {
        if (!matches(item, query))
            continue;
        for (const auto& [key, value] : changes)
            if (!isSearchKey(key))
                item.set(key, value);
        item.set(Value(kSecAttrModificationDate), Value(now));
        changed = true;
    }
    if (!changed)
        return errSecItemNotFound;
    if (hasDuplicates(after))
        return errSecDuplicateItem;
    items_ = std::move(after);
    return errSecSuccess;
}

OSStatus MemoryKeychainBackend::remove(const Map& query)
{
    if (!isKnownClass(query[kSecClass]))
        return errSecParam;
    std::lock_guard lock(mutex_);
    size_t before = items_.size();
    std::erase_if(items_, [&](const Item& item) { return matches(item, query); });
    return items_.size() == before ? errSecItemNotFound : errSecSuccess;
}

}  // namespace zentari::platform::keychain
