#pragma once

#include <string_view>

#include "Core/ObjectMapping/ZTEKPropertyMapping.h"
#include "platform/values/Value.h"

// The mapper's rules for reading one attribute from a representation and assigning it.
class ZTEKPropertyHelper {
public:
    // The value at a dotted key path; absent when a key is missing or a step on the way is not a map.
    static const zentari::platform::Value& valueAtKeyPath(const zentari::platform::Value& representation, std::string_view keyPath);

    // The value at the mapping's key path, passed through its value block when it is present
    // (Null included); absent when it is missing.
    static zentari::platform::Value getValueOfProperty(const ZTEKPropertyMapping& mapping, const zentari::platform::Value& representation);

    // Reads the attribute and assigns it: nil (missing or Null) leaves a scalar as it is and makes
    // any other property nil.
    static void setProperty(const ZTEKPropertyMapping& mapping, ZTSerializable& object, const zentari::platform::Value& representation);

    // Assigns with the conversions of the property's type: text becomes a URL for a URL property
    // ("" becomes nil) and a date in kZTDefaultDateFormat for a date property (nil when it does not
    // parse). A value of a kind that does not fit leaves the property as it was, with a warning.
    static void setValue(const ZTEKPropertyMapping& mapping, ZTSerializable& object, zentari::platform::Value value);
};
