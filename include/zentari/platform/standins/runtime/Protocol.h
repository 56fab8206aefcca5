#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zentari/platform/standins/runtime/Selector.h"
#include "zentari/platform/standins/runtime/TypeEncoding.h"

namespace zentari::platform::runtime {

// One method a protocol declares: its selector and type encoding.
struct MethodDescription {
    Selector selector;
    TypeEncoding typeEncoding;
};

// A protocol: a name and method descriptions, each required or optional, instance or class.
// Registered once (ProtocolBuilder) and immutable afterwards.
class Protocol {
public:
    struct Entry {
        MethodDescription description;
        bool isRequired;
        bool isInstance;
    };

    Protocol(std::string name, std::vector<Entry> entries) : name_(std::move(name)), entries_(std::move(entries)) {}

    const std::string& name() const { return name_; }
    std::optional<MethodDescription> methodDescription(Selector selector, bool isRequired, bool isInstance) const;
    std::vector<MethodDescription> methodDescriptions(bool isRequired, bool isInstance) const;

private:
    std::string name_;
    std::vector<Entry> entries_;
};

}  // namespace zentari::platform::runtime
