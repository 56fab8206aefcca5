#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Monitors/Commands/ZTCommand.h"
#include "Monitors/Commands/ZTKeychainService.h"

// "Keychain" / "Create item": Adds an Internet password for a server and account.
class ZTCreateKeychainItemCommand : public ZTCommand {
public:
    static constexpr const char* kClassName = "ZTCreateKeychainItemCommand";

    // The runtime class, registered on first use.
    static zentari::platform::runtime::Class* commandClass();
    // Runs the operation on the service (held weakly) and completes the command with its result.
    static ZTCommandCallback callbackWithKeychainService(const std::shared_ptr<ZTKeychainService>& keychainService);

    std::optional<std::string> account;
    std::optional<std::string> password;
    std::optional<std::string> server;
};
