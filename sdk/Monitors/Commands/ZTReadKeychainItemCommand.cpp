#include "Monitors/Commands/ZTReadKeychainItemCommand.h"

#include "Monitors/Commands/ZTKeychainCommandText.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/text/Format.h"

using zentari::platform::runtime::Class;
using zentari::platform::runtime::ClassBuilder;
using zentari::platform::runtime::Object;

Class* ZTReadKeychainItemCommand::commandClass()
{
    static Class* const cls =
        ClassBuilder(kClassName, ZTCommand::commandClass())
            .instancesOf<ZTReadKeychainItemCommand>()
            .classMethod("category", [](Object*) -> std::string { return "Keychain"; })
            .classMethod("name", [](Object*) -> std::string { return "Read item"; })
            .property("server", "T@\"NSString\",C,N,V_server", &ZTReadKeychainItemCommand::server)
            .instanceMethod("description",
                            [](Object* self) -> std::string {
                                auto* command = dynamic_cast<ZTReadKeychainItemCommand*>(self);
                                return zentari::platform::format(
                                    "%@ - (%@)", ZTKeychainCommandText::inheritedDescription(self, kClassName),
                                    ZTKeychainCommandText::textOrNull(command ? command->server : std::nullopt));
                            })
            .registerClass();
    return cls;
}

ZTCommandCallback ZTReadKeychainItemCommand::callbackWithKeychainService(
    const std::shared_ptr<ZTKeychainService>& keychainService)
{
    std::weak_ptr<ZTKeychainService> weakService = keychainService;
    return [weakService](const std::shared_ptr<ZTCommand>& command) {
        auto typed = std::dynamic_pointer_cast<ZTReadKeychainItemCommand>(command);
        auto service = weakService.lock();
        std::shared_ptr<ZTKeychainResult> result;
        if (typed && service)
            result = service->readItemForServer(typed->server.value_or(""));
        command->complete()(zentari::platform::Value(std::shared_ptr<const zentari::platform::Object>(result)));
    };
}
