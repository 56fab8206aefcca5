/*
 * Starts from an empty dictionary and passes both optional texts through setIfPresent, so an unset
 * one adds no key.
 */
#include "Core/Diagnostics/ZTSentryException.h"

ZTSentryException::ZTSentryException(std::optional<std::string> value, std::optional<std::string> type)
    : value_(std::move(value)), type_(std::move(type))
{
}

zentari::platform::Map ZTSentryException::serialize()
{
    zentari::platform::Map dictionary;
    setIfPresent(dictionary, "value", value_);
    setIfPresent(dictionary, "type", type_);
    return dictionary;
}
