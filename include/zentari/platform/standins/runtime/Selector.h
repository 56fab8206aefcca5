#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zentari::platform::runtime {

// A method name, interned: two selectors of one name are the same value, compared by pointer.
// Selectors live for the process, so a selector's key() can serve as an association key.
class Selector {
public:
    Selector() = default;

    // The selector of that name, interned on first use. Hot callers keep the result in a static.
    static Selector named(std::string_view name);
    // The selector of that name when some code already interned it, else a null selector. For names
    // that come from outside (keys of key-value access): an unknown name never grows the table.
    static Selector existing(std::string_view name);

    const std::string& name() const;
    bool isNull() const { return name_ == nullptr; }
    explicit operator bool() const { return name_ != nullptr; }
    const void* key() const { return name_; }

    bool operator==(const Selector& other) const { return name_ == other.name_; }
    bool operator!=(const Selector& other) const { return name_ != other.name_; }

private:
    explicit Selector(const std::string* name) : name_(name) {}
    friend class MethodCache;

    const std::string* name_ = nullptr;
};

}  // namespace zentari::platform::runtime

template <>
struct std::hash<zentari::platform::runtime::Selector> {
    size_t operator()(zentari::platform::runtime::Selector s) const noexcept { return std::hash<const void*>()(s.key()); }
};
