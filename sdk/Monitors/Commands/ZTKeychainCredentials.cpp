#include "Monitors/Commands/ZTKeychainCredentials.h"

#include "platform/standins/keychain/KeychainKeys.h"
#include "platform/text/Utf8.h"

namespace {

std::optional<std::string> textOf(const zentari::platform::Value& value)
{
    return value.string() ? std::optional<std::string>(*value.string()) : std::nullopt;
}

std::optional<std::string> utf8TextOf(const zentari::platform::Value& value)
{
    const zentari::platform::Bytes* data = value.data();
    if (!data || !zentari::platform::Utf8::isValid(data->data(), data->size()))
        return std::nullopt;
    return std::string(data->begin(), data->end());
}

std::optional<zentari::platform::Date> dateOf(const zentari::platform::Value& value)
{
    return value.date() ? std::optional<zentari::platform::Date>(*value.date()) : std::nullopt;
}

}  // namespace

ZTKeychainCredentials::ZTKeychainCredentials(const zentari::platform::Map& params)
    : server_(textOf(params[zentari::platform::keychain::kSecAttrServer])),
      account_(textOf(params[zentari::platform::keychain::kSecAttrAccount])),
      password_(utf8TextOf(params[zentari::platform::keychain::kSecValueData])),
      creationDate_(dateOf(params[zentari::platform::keychain::kSecAttrCreationDate])),
      modificationDate_(dateOf(params[zentari::platform::keychain::kSecAttrModificationDate])),
      accessGroup_(textOf(params[zentari::platform::keychain::kSecAttrAccessGroup]))
{
}

ZTEKObjectMapping ZTKeychainCredentials::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("server", &Self::server_);
        mapping.map("account", &Self::account_);
        mapping.map("password", &Self::password_);
        mapping.map("creationDate", &Self::creationDate_);
        mapping.map("modificationDate", &Self::modificationDate_);
        mapping.map("accessGroup", &Self::accessGroup_);
    });
}
