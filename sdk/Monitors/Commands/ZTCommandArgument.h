#pragma once

#include <string>

#include "platform/values/Value.h"

// One argument of an execute request: its name and the value the service sent.
class ZTCommandArgument {
public:
    ZTCommandArgument(std::string name, zentari::platform::Value value) : name_(std::move(name)), value_(std::move(value)) {}

    const std::string& name() const { return name_; }
    const zentari::platform::Value& value() const { return value_; }

private:
    std::string name_;
    zentari::platform::Value value_;
};
