#include "Core/ObjectMapping/ZTSerializer.h"

#include <algorithm>

#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "Core/ObjectMapping/ZTSerializerError.h"
#include "platform/text/Format.h"

using zentari::platform::Value;

ZTSerializer::ZTSerializer() : ZTSerializer(std::make_shared<ZTMessagePackWriter>()) {}

ZTSerializer::ZTSerializer(std::shared_ptr<ZTDataWriter> writer) : writer_(std::move(writer)) {}

ZTResult ZTSerializer::serialize(const ZTSerializable& object, ZTEKObjectMapping mapping)
{
    writer_->beginWrite();
    zentari::platform::Error error;
    if (!serialize(object, std::move(mapping), &error))
        return ZTResult::failure(std::move(error));
    return ZTResult::success(writer_->result());
}

bool ZTSerializer::serialize(const ZTSerializable& object, ZTEKObjectMapping mapping, zentari::platform::Error* error)
{
    if (!mapping.isInstance(object))
        return fail(error, ZTSerializerErrorClassMismatch,
                    zentari::platform::format("entity for class %@ can't be serialized with mapping for entity %@", object.className(),
                                     mapping.className()));
    if (mapping.dynamicReverseMappingBlock()) {
        // A copy: the block may change the mapping, and with it the block itself.
        auto block = mapping.dynamicReverseMappingBlock();
        block(object, mapping);
    }
    if (!writeAttributes(object, mapping, error))
        return false;
    for (const auto& relation : mapping.hasOneMappings()) {
        if (!writeRelation(relation, object, error))
            return false;
    }
    for (const auto& relation : mapping.hasManyMappings()) {
        if (!writeManyRelation(relation, object, error))
            return false;
    }
    return true;
}

// Writes the map header and the attributes. Without a dotted key path (the common case) the
// attributes are written as they come, without building the tree, and their keys are known plain.
bool ZTSerializer::writeAttributes(const ZTSerializable& object, const ZTEKObjectMapping& mapping, zentari::platform::Error* error)
{
    size_t attributes = 0;
    bool dotted = false;
    for (const auto& property : mapping.propertyMappings()) {
        if (property.canMapReverse()) {
            ++attributes;
            dotted = dotted || property.isDotted();
        }
    }
    size_t relations = mapping.hasOneMappings().size() + mapping.hasManyMappings().size();
    if (dotted) {
        KeyPathNode root;
        return keyPathTree(mapping, root, error) && writer_->appendDictionaryOfSize(root.children.size() + relations, error) &&
               writeKeyPathTree(root, object, error);
    }
    if (!writer_->appendDictionaryOfSize(attributes + relations, error))
        return false;
    for (const auto& property : mapping.propertyMappings()) {
        if (property.canMapReverse() && !writeAttribute(property, object, property.keyPath(), error))
            return false;
    }
    return true;
}

// The attributes arranged by key path components: a.b and a.c give the entry a holding b and c.
// A key path that is also the parent of another one (a and a.b) cannot be written.
bool ZTSerializer::keyPathTree(const ZTEKObjectMapping& mapping, KeyPathNode& root, zentari::platform::Error* error)
{
    for (const auto& property : mapping.propertyMappings()) {
        if (!property.canMapReverse())
            continue;
        std::string_view rest = property.keyPath();
        KeyPathNode* level = &root;
        while (true) {
            size_t dot = rest.find('.');
            std::string_view name = rest.substr(0, dot);
            auto found = std::find_if(level->children.begin(), level->children.end(),
                                      [&](const KeyPathNode& node) { return node.name == name; });
            bool last = dot == std::string_view::npos;
            if (found != level->children.end() && (last || found->attribute))
                return fail(error, ZTSerializerErrorConflictingKeyPath,
                            zentari::platform::format("conflicting key path %@", property.keyPath()));
            if (last) {
                level->children.push_back(KeyPathNode{name, &property, {}});
                break;
            }
            level = found != level->children.end() ? &*found : &level->children.emplace_back(KeyPathNode{name, nullptr, {}});
            rest.remove_prefix(dot + 1);
        }
    }
    return true;
}

bool ZTSerializer::writeKeyPathTree(const KeyPathNode& level, const ZTSerializable& object, zentari::platform::Error* error)
{
    for (const auto& node : level.children) {
        if (node.attribute) {
            if (!checkPlainKey(node.name, error) || !writeAttribute(*node.attribute, object, node.name, error))
                return false;
            continue;
        }
        if (!writer_->appendObject(Value(node.name), error) || !writer_->appendDictionaryOfSize(node.children.size(), error) ||
            !writeKeyPathTree(node, object, error))
            return false;
    }
    return true;
}

// A scalar entry goes to the writer as it is read from the object, without making a value of it;
// containers, data and objects go through their safe form.
bool ZTSerializer::writeAttribute(const ZTEKPropertyMapping& mapping, const ZTSerializable& object, std::string_view key,
                                  zentari::platform::Error* error)
{
    if (mapping.hasWireValue())
        return writer_->appendEntry(key, mapping.wireValue(object), error);
    Value value = attributeValue(mapping, object);
    if (auto scalar = ZTWireScalar::view(value))
        return writer_->appendEntry(key, *scalar, error);
    return writer_->appendKey(Value(key), value, error);
}

// The reverse block also sees a nil value; the safe form makes whatever it gives writable.
Value ZTSerializer::attributeValue(const ZTEKPropertyMapping& mapping, const ZTSerializable& object) const
{
    Value value = mapping.value(object);
    if (mapping.reverseBlock())
        value = mapping.reverseBlock()(value);
    return transformer_.safeValue(std::move(value));
}

bool ZTSerializer::writeRelation(const ZTEKRelationshipMapping& relation, const ZTSerializable& object, zentari::platform::Error* error)
{
    return checkPlainKey(relation.keyPath(), error) && writer_->appendObject(Value(relation.keyPath()), error) &&
           writeNested(relation.object(object), relation, error);
}

bool ZTSerializer::writeManyRelation(const ZTEKRelationshipMapping& relation, const ZTSerializable& object,
                                     zentari::platform::Error* error)
{
    if (!checkPlainKey(relation.keyPath(), error) || !writer_->appendObject(Value(relation.keyPath()), error))
        return false;
    auto count = relation.count(object);
    if (!count)
        return writer_->appendObject(Value::null(), error);
    if (!writer_->appendArrayOfSize(*count, error))
        return false;
    for (size_t i = 0; i < *count; ++i) {
        if (!writeNested(relation.element(object, i), relation, error))
            return false;
    }
    return true;
}

// A nil object is written as nil; any other with the relation's mapping for it.
bool ZTSerializer::writeNested(const ZTSerializable* nested, const ZTEKRelationshipMapping& relation, zentari::platform::Error* error)
{
    if (!nested)
        return writer_->appendObject(Value::null(), error);
    return serialize(*nested, relation.mappingForObject(*nested), error);
}

bool ZTSerializer::checkPlainKey(std::string_view key, zentari::platform::Error* error)
{
    if (key.find('.') == std::string_view::npos)
        return true;
    return fail(error, ZTSerializerErrorPlainKeyRequired, zentari::platform::format("only plain key allowed here. got %@", key));
}

bool ZTSerializer::fail(zentari::platform::Error* error, int64_t code, std::string message)
{
    zentari::platform::assignError(error, zentari::platform::Error(kZTSerializerErrorDomain, code, message));
    return false;
}
