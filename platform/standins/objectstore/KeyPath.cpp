#include "platform/standins/objectstore/KeyPath.h"

#include "platform/standins/objectstore/EntityDescription.h"
#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/OrderedSet.h"
#include "platform/standins/objectstore/RelationshipDescription.h"
#include "platform/standins/objectstore/Set.h"

namespace zentari::platform::objectstore {

namespace {

constexpr const char* kCount = "@count";
constexpr const char* kSelf = "SELF";

Value step(const Value& current, const std::string& component)
{
    if (component == kCount) {
        auto elements = KeyPath::elementsOf(current);
        return elements ? Value(static_cast<unsigned long long>(elements->size())) : Value();
    }
    if (auto elements = KeyPath::elementsOf(current)) {
        Array mapped;
        for (const Value& element : *elements) {
            Value value = step(element, component);
            if (auto inner = KeyPath::elementsOf(value))
                mapped.insert(mapped.end(), inner->begin(), inner->end());
            else if (!value.isAbsent())
                mapped.push_back(std::move(value));
        }
        return Value(std::move(mapped));
    }
    auto object = std::const_pointer_cast<ManagedObject>(current.objectAs<ManagedObject>());
    return object ? object->propertyValue(component) : Value();
}

}  // namespace

std::vector<std::string> KeyPath::components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        parts.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

std::vector<std::string> KeyPath::components(const std::string& path, bool fromSelf)
{
    auto parts = components(path);
    if (fromSelf && parts.size() > 1 && parts.front() == kSelf)
        parts.erase(parts.begin());
    return parts;
}

bool KeyPath::isValid(const EntityDescription& entity, const std::string& path)
{
    if (path == kSelf)
        return true;
    auto parts = components(path, true);
    const EntityDescription* current = &entity;
    std::shared_ptr<EntityDescription> holder;
    bool afterToMany = false;
    for (size_t index = 0; index < parts.size(); ++index) {
        bool last = index + 1 == parts.size();
        if (parts[index] == kCount)
            return last && afterToMany;
        if (!current)
            return false;
        auto property = current->propertyNamed(parts[index]);
        if (!property || property->kind() == PropertyDescription::Kind::Fetched)
            return false;
        auto* relationship = dynamic_cast<const RelationshipDescription*>(property.get());
        if (!relationship) {
            current = nullptr;  // an attribute ends the path
            continue;
        }
        afterToMany = afterToMany || relationship->isToMany();
        holder = relationship->destinationEntity();
        current = holder.get();
    }
    return true;
}

Value KeyPath::valueOf(const Value& object, const std::string& path)
{
    if (path == kSelf)
        return object;
    Value current = object;
    for (const auto& component : components(path, true)) {
        if (current.isNil())
            return Value();
        current = step(current, component);
    }
    return current;
}

std::optional<Array> KeyPath::elementsOf(const Value& collection)
{
    if (const Array* elements = collection.array())
        return *elements;
    if (auto set = collection.objectAs<Set>())
        return set->allObjects();
    if (auto ordered = collection.objectAs<OrderedSet>())
        return ordered->array();
    return std::nullopt;
}

}  // namespace zentari::platform::objectstore
