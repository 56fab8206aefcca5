#pragma once

#include <string>

namespace zentari::platform::objectstore {

// What every property of an entity has. The kind tells attributes, relationships and fetched
// properties apart without a cast.
class PropertyDescription {
public:
    enum class Kind { Attribute, Relationship, Fetched };

    PropertyDescription(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    virtual ~PropertyDescription() = default;

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    bool isOptional() const { return optional_; }
    void setOptional(bool optional) { optional_ = optional; }
    bool isTransient() const { return transient_; }
    void setTransient(bool transient) { transient_ = transient; }

private:
    Kind kind_;
    std::string name_;
    bool optional_ = true;
    bool transient_ = false;
};

}  // namespace zentari::platform::objectstore
