#pragma once

#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Map.h"

// One keychain item as the service sees it: server, account, password text, both dates and the
// access group, each written as nil when the item lacks it.
class ZTKeychainCredentials final : public ZTModel<ZTKeychainCredentials, "ZTKeychainCredentials"> {
public:
    ZTKeychainCredentials() = default;
    // From an attribute dictionary of the keychain; the password data only when it is UTF-8.
    explicit ZTKeychainCredentials(const zentari::platform::Map& params);

    static ZTEKObjectMapping objectMapping();

    const std::optional<std::string>& server() const { return server_; }
    const std::optional<std::string>& account() const { return account_; }
    const std::optional<std::string>& password() const { return password_; }
    const std::optional<zentari::platform::Date>& creationDate() const { return creationDate_; }
    const std::optional<zentari::platform::Date>& modificationDate() const { return modificationDate_; }
    const std::optional<std::string>& accessGroup() const { return accessGroup_; }

private:
    std::optional<std::string> server_;
    std::optional<std::string> account_;
    std::optional<std::string> password_;
    std::optional<zentari::platform::Date> creationDate_;
    std::optional<zentari::platform::Date> modificationDate_;
    std::optional<std::string> accessGroup_;
};
