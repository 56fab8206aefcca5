#pragma once

#include "platform/objectstore/PropertyDescription.h"

namespace platform::objectstore {

class FetchedPropertyDescription : public PropertyDescription {
public:
    explicit FetchedPropertyDescription(std::string name) : PropertyDescription(Kind::Fetched, std::move(name)) {}
};

}  // namespace platform::objectstore
