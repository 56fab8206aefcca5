#pragma once

#include <string>

#include "Core/ObjectMapping/ZTModel.h"

// How the service sees one argument of a command: {"name", "type", "isRequired": true}.
class ZTCommandArgumentInfo final : public ZTModel<ZTCommandArgumentInfo, "ZTCommandArgumentInfo"> {
public:
    ZTCommandArgumentInfo() = default;
    ZTCommandArgumentInfo(std::string name, std::string type) : name_(std::move(name)), type_(std::move(type)) {}

    static ZTEKObjectMapping objectMapping();

    const std::string& name() const { return name_; }
    // "boolean", "string", "number" or "date".
    const std::string& type() const { return type_; }
    bool isRequired() const { return isRequired_; }

private:
    std::string name_;
    std::string type_;
    bool isRequired_ = true;
};
