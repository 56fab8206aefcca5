#include "Monitors/Commands/ZTListKeychainItemsCommand.h"

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/text/Format.h"

using zentari::platform::runtime::Class;
using zentari::platform::runtime::ClassBuilder;
using zentari::platform::runtime::Object;

Class* ZTListKeychainItemsCommand::commandClass()
{
    static Class* const cls = ClassBuilder(kClassName, ZTCommand::commandClass())
                                  .instancesOf<ZTListKeychainItemsCommand>()
                                  .classMethod("category", [](Object*) -> std::string { return "Keychain"; })
                                  .classMethod("name", [](Object*) -> std::string { return "List items"; })
                                  .registerClass();
    return cls;
}

ZTCommandCallback ZTListKeychainItemsCommand::callbackWithKeychainService(
    const std::shared_ptr<ZTKeychainService>& keychainService)
{
    std::weak_ptr<ZTKeychainService> weakService = keychainService;
    return [weakService](const std::shared_ptr<ZTCommand>& command) {
        auto service = weakService.lock();
        std::shared_ptr<ZTKeychainResult> result;
        if (service)
            result = service->listItems();
        command->complete()(zentari::platform::Value(std::shared_ptr<const zentari::platform::Object>(result)));
    };
}
