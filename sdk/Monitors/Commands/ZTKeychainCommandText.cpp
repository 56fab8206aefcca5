#include "Monitors/Commands/ZTKeychainCommandText.h"

#include "platform/runtime/MessageSend.h"
#include "platform/runtime/Runtime.h"

std::string ZTKeychainCommandText::inheritedDescription(platform::runtime::Object* self, const char* className)
{
    return platform::runtime::msgSendSuper<std::string>(self, platform::runtime::lookUpClass(className),
                                                        platform::runtime::Selector::named("description"));
}

std::string ZTKeychainCommandText::textOrNull(const std::optional<std::string>& text)
{
    return text.value_or("(null)");
}
