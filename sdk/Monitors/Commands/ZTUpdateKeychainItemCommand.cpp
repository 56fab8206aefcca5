#include "Monitors/Commands/ZTUpdateKeychainItemCommand.h"

#include "Monitors/Commands/ZTKeychainCommandText.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/text/Format.h"

using zentari::platform::runtime::Class;
using zentari::platform::runtime::ClassBuilder;
using zentari::platform::runtime::Object;

Class* ZTUpdateKeychainItemCommand::commandClass()
{
    static Class* const cls =
        ClassBuilder(kClassName, ZTCommand::commandClass())
            .instancesOf<ZTUpdateKeychainItemCommand>()
            .classMethod("category", [](Object*) -> std::string { return "Keychain"; })
            .classMethod("name", [](Object*) -> std::string { return "Update item"; })
            .property("account", "T@\"NSString\",C,N,V_account", &ZTUpdateKeychainItemCommand::account)
            .property("password", "T@\"NSString\",C,N,V_password", &ZTUpdateKeychainItemCommand::password)
            .property("server", "T@\"NSString\",C,N,V_server", &ZTUpdateKeychainItemCommand::server)
            .instanceMethod("description",
                            [](Object* self) -> std::string {
                                auto* command = dynamic_cast<ZTUpdateKeychainItemCommand*>(self);
                                return zentari::platform::format(
                                    "%@ - (%@ : %@ : %@)", ZTKeychainCommandText::inheritedDescription(self, kClassName),
                                    ZTKeychainCommandText::textOrNull(command ? command->account : std::nullopt),
                                    ZTKeychainCommandText::kPasswordMask,
                                    ZTKeychainCommandText::textOrNull(command ? command->server : std::nullopt));
                            })
            .registerClass();
    return cls;
}

ZTCommandCallback ZTUpdateKeychainItemCommand::callbackWithKeychainService(
    const std::shared_ptr<ZTKeychainService>& keychainService)
{
    std::weak_ptr<ZTKeychainService> weakService = keychainService;
    return [weakService](const std::shared_ptr<ZTCommand>& command) {
        auto typed = std::dynamic_pointer_cast<ZTUpdateKeychainItemCommand>(command);
        auto service = weakService.lock();
        std::shared_ptr<ZTKeychainResult> result;
        if (typed && service)
            result = service->updateItemForServer(typed->server.value_or(""), typed->account.value_or(""),
                                                  typed->password.value_or(""));
        command->complete()(zentari::platform::Value(std::shared_ptr<const zentari::platform::Object>(result)));
    };
}
