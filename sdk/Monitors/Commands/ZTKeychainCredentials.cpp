#include "Monitors/Commands/ZTKeychainCredentials.h"

#include "platform/keychain/KeychainKeys.h"
#include "platform/text/Utf8.h"

namespace {

std::optional<std::string> textOf(const platform::Value& value)
{
    return value.string() ? std::optional<std::string>(*value.string()) : std::nullopt;
}

std::optional<std::string> utf8TextOf(const platform::Value& value)
{
    const platform::Bytes* data = value.data();
    if (!data || !platform::Utf8::isValid(data->data(), data->size()))
        return std::nullopt;
    return std::string(data->begin(), data->end());
}

std::optional<platform::Date> dateOf(const platform::Value& value)
{
    return value.date() ? std::optional<platform::Date>(*value.date()) : std::nullopt;
}

}  // namespace

ZTKeychainCredentials::ZTKeychainCredentials(const platform::Map& params)
    : server_(textOf(params[platform::keychain::kSecAttrServer])),
      account_(textOf(params[platform::keychain::kSecAttrAccount])),
      password_(utf8TextOf(params[platform::keychain::kSecValueData])),
      creationDate_(dateOf(params[platform::keychain::kSecAttrCreationDate])),
      modificationDate_(dateOf(params[platform::keychain::kSecAttrModificationDate])),
      accessGroup_(textOf(params[platform::keychain::kSecAttrAccessGroup]))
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
