#include "Monitors/Commands/ZTKeychainService.h"

#include "platform/standins/keychain/KeychainKeys.h"
#include "platform/standins/keychain/SecItem.h"

using zentari::platform::Map;
using zentari::platform::Value;
using namespace zentari::platform::keychain;

namespace {

Value utf8Data(const std::string& text)
{
    return Value(zentari::platform::Bytes(text.begin(), text.end()));
}

}  // namespace

std::shared_ptr<ZTKeychainResult> ZTKeychainService::createItemWithServer(const std::string& server, const std::string& account,
                                                                          const std::string& password) const
{
    return handleOssStatus(SecItemAdd(Map{{kSecClass, kSecClassInternetPassword},
                                          {kSecAttrAccount, account},
                                          {kSecAttrServer, server},
                                          {kSecValueData, utf8Data(password)}}));
}

std::shared_ptr<ZTKeychainResult> ZTKeychainService::readItemForServer(const std::string& server) const
{
    Value found;
    OSStatus status = SecItemCopyMatching(Map{{kSecClass, kSecClassInternetPassword},
                                              {kSecAttrServer, server},
                                              {kSecMatchLimit, kSecMatchLimitOne},
                                              {kSecReturnAttributes, true},
                                              {kSecReturnData, true}},
                                          &found);
    auto result = handleOssStatus(status);
    if (status == errSecSuccess && found.map())
        result->setCredentials(std::make_shared<ZTKeychainCredentials>(*found.map()));
    return result;
}

std::shared_ptr<ZTKeychainResult> ZTKeychainService::updateItemForServer(const std::string& server, const std::string& account,
                                                                         const std::string& password) const
{
    return handleOssStatus(SecItemUpdate(Map{{kSecClass, kSecClassInternetPassword}, {kSecAttrServer, server}},
                                         Map{{kSecAttrAccount, account}, {kSecValueData, utf8Data(password)}}));
}

std::shared_ptr<ZTKeychainResult> ZTKeychainService::deleteItemForServer(const std::string& server) const
{
    return handleOssStatus(SecItemDelete(Map{{kSecClass, kSecClassInternetPassword}, {kSecAttrServer, server}}));
}

std::shared_ptr<ZTKeychainResult> ZTKeychainService::listItems() const
{
    OSStatus status = errSecSuccess;
    ZTKeychainResult::CredentialsList items;
    for (const char* itemClass :
         {kSecClassGenericPassword, kSecClassInternetPassword, kSecClassCertificate, kSecClassKey, kSecClassIdentity}) {
        Value found;
        OSStatus classStatus = SecItemCopyMatching(
            Map{{kSecReturnAttributes, true}, {kSecMatchLimit, kSecMatchLimitAll}, {kSecClass, itemClass}}, &found);
        if (classStatus == errSecSuccess) {
            for (size_t i = 0; i < found.count(); ++i)
                if (const Map* attributes = found.at(i).map())
                    items.push_back(std::make_shared<ZTKeychainCredentials>(*attributes));
        } else if (classStatus != errSecItemNotFound) {
            status = classStatus;
        }
    }
    auto result = handleOssStatus(status);
    result->setCredentialsList(std::move(items));
    return result;
}

std::shared_ptr<ZTKeychainResult> ZTKeychainService::handleOssStatus(OSStatus status) const
{
    return ZTKeychainResult::createWithOssStatusCode(status, SecCopyErrorMessageString(status));
}
