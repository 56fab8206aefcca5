#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Monitors/Commands/ZTCommand.h"
#include "Monitors/Commands/ZTKeychainService.h"

// "Keychain" / "Read item": Reads the Internet password of a server, with its attributes.
class ZTReadKeychainItemCommand : public ZTCommand {
public:
    static constexpr const char* kClassName = "ZTReadKeychainItemCommand";

    // The runtime class, registered on first use.
    static zentari::platform::runtime::Class* commandClass();
    // Runs the operation on the service (held weakly) and completes the command with its result.
    static ZTCommandCallback callbackWithKeychainService(const std::shared_ptr<ZTKeychainService>& keychainService);

    std::optional<std::string> server;
};
