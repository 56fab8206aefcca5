#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Header fields in the order they were given or received. Names keep their case; lookups ignore it.
// A name may occur more than once (Set-Cookie); `value` joins the occurrences with ", ".
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields) : fields_(fields) {}
    explicit HttpHeaders(std::vector<Field> fields) : fields_(std::move(fields)) {}

    void add(std::string name, std::string value);
    // Replaces every occurrence of the name by one field.
    void set(const std::string& name, std::string value);
    void remove(std::string_view name);

    bool contains(std::string_view name) const;
    std::optional<std::string> value(std::string_view name) const;
    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }

    static bool sameName(std::string_view a, std::string_view b);

private:
    std::vector<Field> fields_;
};

}  // namespace platform
