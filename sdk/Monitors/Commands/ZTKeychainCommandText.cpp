#include "Monitors/Commands/ZTKeychainCommandText.h"

#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

std::string ZTKeychainCommandText::inheritedDescription(zentari::platform::runtime::Object* self, const char* className)
{
    return zentari::platform::runtime::msgSendSuper<std::string>(self, zentari::platform::runtime::lookUpClass(className),
                                                        zentari::platform::runtime::Selector::named("description"));
}

std::string ZTKeychainCommandText::textOrNull(const std::optional<std::string>& text)
{
    return text.value_or("(null)");
}
