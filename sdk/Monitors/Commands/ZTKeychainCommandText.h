#pragma once

#include <optional>
#include <string>

#include "platform/standins/runtime/Object.h"

// Pieces of the keychain commands' descriptions, which show no password.
class ZTKeychainCommandText {
public:
    // Stands for a password whatever its length.
    static constexpr const char* kPasswordMask = "********";

    // The description that the superclass of the named class gives the object.
    static std::string inheritedDescription(zentari::platform::runtime::Object* self, const char* className);
    // The text, or "(null)" for none.
    static std::string textOrNull(const std::optional<std::string>& text);
};
