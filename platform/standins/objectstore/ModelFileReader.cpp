#include "platform/standins/objectstore/ModelFileReader.h"

#include <fstream>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/standins/objectstore/AttributeDescription.h"
#include "platform/standins/objectstore/FetchedPropertyDescription.h"
#include "platform/standins/objectstore/RelationshipDescription.h"

namespace zentari::platform::objectstore {

namespace {

using Json = nlohmann::json;
using Entities = std::map<std::string, std::shared_ptr<EntityDescription>>;

std::string text(const Json& object, const char* key, const std::string& fallback = "")
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

bool flag(const Json& object, const char* key, bool fallback)
{
    auto found = object.find(key);
    return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

int64_t number(const Json& object, const char* key, int64_t fallback)
{
    auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int64_t>() : fallback;
}

Value valueOf(const Json& json)
{
    if (json.is_boolean())
        return Value(json.get<bool>());
    if (json.is_number_integer())
        return Value(json.get<int64_t>());
    if (json.is_number_float())
        return Value(json.get<double>());
    if (json.is_string())
        return Value(json.get<std::string>());
    return Value();
}

std::shared_ptr<PropertyDescription> attributeOf(const Json& json)
{
    auto attribute = std::make_shared<AttributeDescription>(text(json, "name"), number(json, "type", kUndefinedAttributeType));
    attribute->setAttributeValueClassName(text(json, "valueClassName"));
    if (json.contains("default"))
        attribute->setDefaultValue(valueOf(json["default"]));
    return attribute;
}

std::shared_ptr<RelationshipDescription> relationshipOf(const Json& json)
{
    auto relationship = std::make_shared<RelationshipDescription>(text(json, "name"));
    relationship->setMinCount(static_cast<uint64_t>(std::max<int64_t>(0, number(json, "min", 0))));
    relationship->setMaxCount(static_cast<uint64_t>(std::max<int64_t>(0, number(json, "max", 1))));
    relationship->setOrdered(flag(json, "ordered", false));
    relationship->setDeleteRule(number(json, "deleteRule", kNullifyDeleteRule));
    return relationship;
}

struct PendingLink {
    std::shared_ptr<RelationshipDescription> relationship;
    std::string destination;
    std::string inverse;
};

std::optional<Json> parsedFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    Json json = Json::parse(contents.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("entities") || !json["entities"].is_array())
        return std::nullopt;
    return json;
}

bool link(const std::vector<PendingLink>& links, const Entities& entities)
{
    for (const auto& pending : links) {
        auto destination = entities.find(pending.destination);
        if (destination == entities.end())
            return false;
        pending.relationship->setDestinationEntity(destination->second);
        if (pending.inverse.empty())
            continue;
        auto inverse = std::dynamic_pointer_cast<RelationshipDescription>(destination->second->propertyNamed(pending.inverse));
        if (!inverse)
            return false;
        pending.relationship->setInverseRelationship(inverse);
    }
    return true;
}

// A parent chain that comes back to where it started would make property lists endless.
bool parentsAcyclic(const std::vector<std::pair<std::shared_ptr<EntityDescription>, std::string>>& parents, size_t entityCount)
{
    std::map<std::string, std::string> parentOf;
    for (const auto& [child, parentName] : parents)
        parentOf[child->name()] = parentName;
    for (const auto& [child, parentName] : parents) {
        std::string current = parentName;
        for (size_t step = 0; step <= entityCount; ++step) {
            if (current == child->name())
                return false;
            auto next = parentOf.find(current);
            if (next == parentOf.end())
                break;
            current = next->second;
        }
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::shared_ptr<EntityDescription>>> ModelFileReader::read(const std::string& path)
{
    auto json = parsedFile(path);
    if (!json)
        return std::nullopt;
    std::vector<std::shared_ptr<EntityDescription>> ordered;
    Entities byName;
    std::vector<std::pair<std::shared_ptr<EntityDescription>, std::string>> parents;
    std::vector<PendingLink> links;
    for (const Json& entry : (*json)["entities"]) {
        if (!entry.is_object() || text(entry, "name").empty() || byName.count(text(entry, "name")))
            return std::nullopt;
        auto entity = std::make_shared<EntityDescription>(text(entry, "name"), text(entry, "className", "NSManagedObject"));
        for (const Json& property : entry.value("properties", Json::array())) {
            if (!property.is_object() || text(property, "name").empty())
                return std::nullopt;
            std::string kind = text(property, "kind");
            std::shared_ptr<PropertyDescription> built;
            if (kind == "attribute") {
                built = attributeOf(property);
            } else if (kind == "relationship") {
                auto relationship = relationshipOf(property);
                links.push_back({relationship, text(property, "destination"), text(property, "inverse")});
                built = relationship;
            } else if (kind == "fetched") {
                built = std::make_shared<FetchedPropertyDescription>(text(property, "name"));
            } else {
                return std::nullopt;
            }
            built->setOptional(flag(property, "optional", true));
            built->setTransient(flag(property, "transient", false));
            entity->addProperty(built);
        }
        if (!text(entry, "parent").empty())
            parents.emplace_back(entity, text(entry, "parent"));
        byName[entity->name()] = entity;
        ordered.push_back(entity);
    }
    if (!parentsAcyclic(parents, byName.size()))
        return std::nullopt;
    for (const auto& [child, parentName] : parents) {
        auto parent = byName.find(parentName);
        if (parent == byName.end())
            return std::nullopt;
        EntityDescription::makeSubentity(parent->second, child);
    }
    if (!link(links, byName))
        return std::nullopt;
    return ordered;
}

}  // namespace zentari::platform::objectstore
