#pragma once

#include <memory>
#include <string>

#include "Monitors/Commands/ZTKeychainResult.h"
#include "platform/standins/keychain/KeychainStatus.h"

// The keychain operations of the keychain commands, on Internet passwords identified by their
// server. Every outcome, a failure of the keychain included, is a result with its status.
class ZTKeychainService {
public:
    std::shared_ptr<ZTKeychainResult> createItemWithServer(const std::string& server, const std::string& account,
                                                           const std::string& password) const;
    std::shared_ptr<ZTKeychainResult> readItemForServer(const std::string& server) const;
    std::shared_ptr<ZTKeychainResult> updateItemForServer(const std::string& server, const std::string& account,
                                                          const std::string& password) const;
    std::shared_ptr<ZTKeychainResult> deleteItemForServer(const std::string& server) const;
    // The attributes of every item of the five item classes; the last failure other than
    // not-found is the status, and the items found are listed whatever it is.
    std::shared_ptr<ZTKeychainResult> listItems() const;

    std::shared_ptr<ZTKeychainResult> handleOssStatus(zentari::platform::keychain::OSStatus status) const;
};
