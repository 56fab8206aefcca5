#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zentari::platform {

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
    // Joins a folded continuation line to the last field's value; false when there is no field yet.
    bool continueLast(std::string_view continuation);

    bool contains(std::string_view name) const;
    std::optional<std::string> value(std::string_view name) const;
    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }

    static bool sameName(std::string_view a, std::string_view b);
    // The text without the blanks and line ends around it, as field names and values are read.
    static std::string_view trimmed(std::string_view text);

private:
    std::vector<Field> fields_;
};

}  // namespace zentari::platform
