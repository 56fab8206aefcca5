#pragma once

#include <cstdint>
#include <string>

#include "zentari/platform/standins/objectstore/PropertyDescription.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::objectstore {

// Attribute types with the platform's numbers.
enum AttributeType : int64_t {
    kUndefinedAttributeType = 0,
    kInteger16AttributeType = 100,
    kInteger32AttributeType = 200,
    kInteger64AttributeType = 300,
    kDecimalAttributeType = 400,
    kDoubleAttributeType = 500,
    kFloatAttributeType = 600,
    kStringAttributeType = 700,
    kBooleanAttributeType = 800,
    kDateAttributeType = 900,
    kBinaryDataAttributeType = 1000,
    kUUIDAttributeType = 1100,  // values are held as their upper-case text form
    kURIAttributeType = 1200,
    kTransformableAttributeType = 1800,
    kObjectIDAttributeType = 2000,
};

class AttributeDescription : public PropertyDescription {
public:
    AttributeDescription(std::string name, int64_t type) : PropertyDescription(Kind::Attribute, std::move(name)), type_(type) {}

    int64_t attributeType() const { return type_; }
    // Empty when the attribute names no value class.
    const std::string& attributeValueClassName() const { return valueClassName_; }
    void setAttributeValueClassName(std::string name) { valueClassName_ = std::move(name); }
    // Absent when the attribute has no default.
    const Value& defaultValue() const { return defaultValue_; }
    void setDefaultValue(Value value) { defaultValue_ = std::move(value); }

private:
    int64_t type_;
    std::string valueClassName_;
    Value defaultValue_;
};

}  // namespace zentari::platform::objectstore
