#pragma once

#include <string>
#include <vector>

// A request that says which of its arguments must be present.
class ZTRequestValidation {
public:
    virtual ~ZTRequestValidation() = default;
    // The names of the request's arguments that must have a value, in the order they are checked.
    virtual std::vector<std::string> requiredFields() const = 0;
    // Whether the argument of that name was given a value; false for a name the request lacks.
    virtual bool hasValueForField(const std::string& name) const = 0;
};
