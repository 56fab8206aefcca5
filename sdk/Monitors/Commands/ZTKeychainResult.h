#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/ObjectMapping/ZTModel.h"
#include "Monitors/Commands/ZTKeychainCredentials.h"

// The answer of every keychain command: {"ossStatusCode", "readableOssStatusCode"}, with
// "credentials" when one item was read and "credentialsList" when items were listed.
class ZTKeychainResult final : public ZTModel<ZTKeychainResult, "ZTKeychainResult"> {
public:
    using CredentialsList = std::vector<std::shared_ptr<ZTKeychainCredentials>>;

    ZTKeychainResult() = default;
    static std::shared_ptr<ZTKeychainResult> createWithOssStatusCode(int32_t ossStatusCode,
                                                                     std::optional<std::string> readableOssStatusCode);

    static ZTEKObjectMapping objectMapping();

    int32_t ossStatusCode() const { return ossStatusCode_; }
    const std::optional<std::string>& readableOssStatusCode() const { return readableOssStatusCode_; }
    const std::shared_ptr<ZTKeychainCredentials>& credentials() const { return credentials_; }
    void setCredentials(std::shared_ptr<ZTKeychainCredentials> credentials) { credentials_ = std::move(credentials); }
    const CredentialsList& credentialsList() const { return credentialsList_; }
    void setCredentialsList(CredentialsList credentialsList) { credentialsList_ = std::move(credentialsList); }

private:
    int32_t ossStatusCode_ = 0;
    std::optional<std::string> readableOssStatusCode_;
    std::shared_ptr<ZTKeychainCredentials> credentials_;
    CredentialsList credentialsList_;
};
