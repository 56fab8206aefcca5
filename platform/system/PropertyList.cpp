#include "platform/system/PropertyList.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/system/AtomicFileWriter.h"
#include "platform/values/Map.h"

namespace zentari::platform {

namespace {

// The property-list date epoch is 2001-01-01 00:00 UTC.
constexpr int64_t kReferenceDateOffset = 978307200;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

std::optional<Value> fromNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return Value(static_cast<int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING: {
        char* s = nullptr;
        plist_get_string_val(node, &s);
        Value v(s ? std::string(s) : std::string());
        std::free(s);
        return v;
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        Bytes data(bytes, bytes + length);
        std::free(bytes);
        return Value(std::move(data));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return Value(Date::fromMicroseconds((int64_t(sec) + kReferenceDateOffset) * 1000000 + usec));
    }
    case PLIST_ARRAY: {
        Array array;
        uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i)
            if (auto element = fromNode(plist_array_get_item(node, i)))
                array.push_back(std::move(*element));
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Map map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t child = nullptr;
            plist_dict_next_item(node, it, &key, &child);
            if (!child) {
                std::free(key);
                break;
            }
            if (auto element = fromNode(child))
                map.set(std::string(key ? key : ""), std::move(*element));
            std::free(key);
        }
        std::free(it);
        return Value(std::move(map));
    }
    default: return std::nullopt;
    }
}

plist_t toNode(const Value& value, std::string& problem)
{
    switch (value.kind()) {
    case Value::Kind::Bool: return plist_new_bool(*value.boolean());
    case Value::Kind::Int: return plist_new_uint(static_cast<uint64_t>(*value.int64()));
    case Value::Kind::UInt: return plist_new_uint(*value.uint64());
    case Value::Kind::Float32:
    case Value::Kind::Float64: return plist_new_real(*value.float64());
    case Value::Kind::String: return plist_new_string(value.string()->c_str());
    case Value::Kind::Data: return plist_new_data(reinterpret_cast<const char*>(value.data()->data()), value.data()->size());
    case Value::Kind::Date: {
        int64_t micros = value.date()->microsecondsSince1970() - kReferenceDateOffset * 1000000;
        int64_t sec = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(micros - sec * 1000000));
    }
    case Value::Kind::Array: {
        plist_t array = plist_new_array();
        for (const auto& element : *value.array()) {
            plist_t child = toNode(element, problem);
            if (!child) {
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, child);
        }
        return array;
    }
    case Value::Kind::Map: {
        plist_t dict = plist_new_dict();
        for (const auto& [key, element] : *value.map()) {
            plist_t child = key.isString() ? toNode(element, problem) : nullptr;
            if (!child) {
                if (!key.isString())
                    problem = "property-list dictionary keys must be strings";
                plist_free(dict);
                return nullptr;
            }
            plist_dict_set_item(dict, key.string()->c_str(), child);
        }
        return dict;
    }
    default:
        problem = "a " + value.typeName() + " has no property-list form";
        return nullptr;
    }
}

}  // namespace

std::optional<Value> PropertyList::parse(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > UINT32_MAX)
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    PlistNode owned(root);
    return fromNode(root);
}

std::optional<Value> PropertyList::readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    return parse(contents.str());
}

std::optional<std::string> PropertyList::toXml(const Value& value, Error* error)
{
    std::string problem;
    plist_t root = toNode(value, problem);
    if (!root) {
        assignError(error, Error("NSCocoaErrorDomain", 3851, "Property list invalid for format: " + problem));
        return std::nullopt;
    }
    PlistNode owned(root);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    std::string text(xml ? xml : "", length);
    plist_to_xml_free(xml);
    return text;
}

bool PropertyList::writeFile(const std::string& path, const Value& value, unsigned mode, Error* error)
{
    auto xml = toXml(value, error);
    if (!xml)
        return false;
    const auto* data = reinterpret_cast<const uint8_t*>(xml->data());
    return AtomicFileWriter::write(path, std::span<const uint8_t>(data, xml->size()), mode, error);
}

}  // namespace zentari::platform
