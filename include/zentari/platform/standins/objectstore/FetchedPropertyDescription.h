#pragma once

#include "zentari/platform/standins/objectstore/PropertyDescription.h"

namespace zentari::platform::objectstore {

class FetchedPropertyDescription : public PropertyDescription {
public:
    explicit FetchedPropertyDescription(std::string name) : PropertyDescription(Kind::Fetched, std::move(name)) {}
};

}  // namespace zentari::platform::objectstore
