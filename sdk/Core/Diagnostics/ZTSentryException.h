#pragma once

#include <optional>
#include <string>

#include "Core/Diagnostics/ZTSentrySerializable.h"

// One exception of a report: its reason as "value" and its name as "type".
class ZTSentryException : public ZTSentrySerializable {
public:
    ZTSentryException(std::optional<std::string> value, std::optional<std::string> type);

    const std::optional<std::string>& value() const { return value_; }
    const std::optional<std::string>& type() const { return type_; }

    zentari::platform::Map serialize() override;

private:
    std::optional<std::string> value_;
    std::optional<std::string> type_;
};
