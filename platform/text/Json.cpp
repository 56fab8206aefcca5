#include "platform/text/Json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/values/Map.h"

namespace zentari::platform {

namespace {

using nlohmann::json;

// Walks the text without building anything and refuses it once arrays and objects nest deeper than
// the limit, so that the recursive conversion below stays far from the end of the stack.
class NestingCheck final : public nlohmann::json_sax<json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter() { return ++depth_ <= Json::kMaximumDepth; }
    bool leave()
    {
        --depth_;
        return true;
    }

    std::size_t depth_ = 0;
};

bool nestsWithinLimit(const std::string& text)
{
    NestingCheck check;
    return json::sax_parse(text, &check, json::input_format_t::json, true, false);
}

Value fromJson(const json& node)
{
    switch (node.type()) {
    case json::value_t::null: return Value::null();
    case json::value_t::boolean: return node.get<bool>();
    case json::value_t::number_integer: return node.get<int64_t>();
    case json::value_t::number_unsigned: return node.get<uint64_t>();
    case json::value_t::number_float: return node.get<double>();
    case json::value_t::string: return node.get<std::string>();
    case json::value_t::array: {
        Array array;
        array.reserve(node.size());
        for (const auto& element : node)
            array.push_back(fromJson(element));
        return array;
    }
    case json::value_t::object: {
        Map map;
        for (auto it = node.begin(); it != node.end(); ++it)
            map.set(it.key(), fromJson(it.value()));
        return map;
    }
    default: return Value::null();
    }
}

bool toJson(const Value& value, json& out, std::string& problem)
{
    switch (value.kind()) {
    case Value::Kind::Null: out = nullptr; return true;
    case Value::Kind::Bool: out = *value.boolean(); return true;
    case Value::Kind::Int: out = *value.int64(); return true;
    case Value::Kind::UInt: out = *value.uint64(); return true;
    case Value::Kind::Float32:
    case Value::Kind::Float64:
        if (!std::isfinite(*value.float64())) {
            problem = "Invalid number value (infinite or NaN) in JSON write";
            return false;
        }
        out = *value.float64();
        return true;
    case Value::Kind::String: out = *value.string(); return true;
    case Value::Kind::Array:
        out = json::array();
        for (const auto& element : *value.array()) {
            json child;
            if (!toJson(element, child, problem))
                return false;
            out.push_back(std::move(child));
        }
        return true;
    case Value::Kind::Map:
        out = json::object();
        for (const auto& [key, element] : *value.map()) {
            if (!key.isString()) {
                problem = "Invalid (non-string) key in JSON dictionary";
                return false;
            }
            json child;
            if (!toJson(element, child, problem))
                return false;
            out[*key.string()] = std::move(child);
        }
        return true;
    default:
        problem = "Invalid type in JSON write (" + value.typeName() + ")";
        return false;
    }
}

}  // namespace

std::optional<Value> Json::parse(const std::string& text, Error* error)
{
    json node = nestsWithinLimit(text) ? json::parse(text, nullptr, false) : json(json::value_t::discarded);
    if (node.is_discarded()) {
        assignError(error, Error(kErrorDomain, kInvalidValueCode, "The data couldn\u2019t be read because it isn\u2019t in the correct format."));
        return std::nullopt;
    }
    return fromJson(node);
}

std::optional<std::string> Json::serialize(const Value& value, Error* error, bool prettyPrinted)
{
    json node;
    std::string problem;
    if (!toJson(value, node, problem)) {
        assignError(error, Error(kErrorDomain, kInvalidValueCode, problem));
        return std::nullopt;
    }
    // Invalid UTF-8 in strings is replaced rather than thrown on.
    return node.dump(prettyPrinted ? 2 : -1, ' ', false, json::error_handler_t::replace);
}

}  // namespace zentari::platform
