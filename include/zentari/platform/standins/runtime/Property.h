#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentari::platform::runtime {

// A declared property: a name and the platform's attribute string, comma-separated attributes of
// which the first is the type: "T@\"NSString\",C,N,V_server", "TB,N", "T@?,C,N". The property is a
// declaration only; its getter and setter are ordinary methods.
class Property {
public:
    Property(std::string name, std::string attributes);

    const std::string& name() const { return name_; }
    const std::string& attributes() const { return attributes_; }

    // The value of one attribute by its letter: "T" gives the type (`@"NSString"`, "B"), "V" the
    // variable name, "G"/"S" custom accessor names; "" for a flag such as "C" or "N"; nullopt when
    // the property lacks it.
    std::optional<std::string> attributeValue(std::string_view attribute) const;
    // The getter's name: "G" or the property name. The setter's: "S" or "set<Name>:"; nullopt
    // for a read-only ("R") property.
    std::string getterName() const;
    std::optional<std::string> setterName() const;

private:
    // Attributes split at the commas that are not inside a quoted class name.
    std::vector<std::string_view> split() const;

    std::string name_;
    std::string attributes_;
};

}  // namespace zentari::platform::runtime
