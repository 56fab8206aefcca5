#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Core/MessagePack/ZTDataWriter.h"
#include "Core/ObjectMapping/ZTEKObjectMapping.h"
#include "Core/ObjectMapping/ZTMessagePackSafeValueTransfromer.h"
#include "Core/ObjectMapping/ZTResult.h"
#include "platform/values/Error.h"

// Writes one mapped object as one MessagePack map, streamed straight into a writer: attributes
// first (dotted key paths as nested maps), then the has-one and the has-many relations in the
// order they were declared. Each value passes through the safe transformer, so any value can be
// written. One caller uses a serializer at a time.
class ZTSerializer {
public:
    // With a new MessagePack writer.
    ZTSerializer();
    explicit ZTSerializer(std::shared_ptr<ZTDataWriter> writer);

    const std::shared_ptr<ZTDataWriter>& writer() const { return writer_; }
    const ZTMessagePackSafeValueTransfromer& transformer() const { return transformer_; }

    // One whole message in a fresh buffer: the written bytes, or the error of the first failure.
    ZTResult serialize(const ZTSerializable& object, ZTEKObjectMapping mapping);
    // Appends the object as one map to what the writer holds (also used for nested objects). The
    // mapping may be changed by its dynamic block; it is the caller's copy. On failure nothing is
    // rolled back: the caller drops the buffer.
    bool serialize(const ZTSerializable& object, ZTEKObjectMapping mapping, zentari::platform::Error* error);

private:
    // The attributes to write, arranged by the components of their wire key paths.
    struct KeyPathNode {
        std::string_view name;
        const ZTEKPropertyMapping* attribute = nullptr;
        std::vector<KeyPathNode> children;
    };

    bool writeAttributes(const ZTSerializable& object, const ZTEKObjectMapping& mapping, zentari::platform::Error* error);
    bool writeKeyPathTree(const KeyPathNode& level, const ZTSerializable& object, zentari::platform::Error* error);
    bool writeAttribute(const ZTEKPropertyMapping& mapping, const ZTSerializable& object, std::string_view key,
                        zentari::platform::Error* error);
    zentari::platform::Value attributeValue(const ZTEKPropertyMapping& mapping, const ZTSerializable& object) const;
    bool writeRelation(const ZTEKRelationshipMapping& relation, const ZTSerializable& object, zentari::platform::Error* error);
    bool writeManyRelation(const ZTEKRelationshipMapping& relation, const ZTSerializable& object, zentari::platform::Error* error);
    bool writeNested(const ZTSerializable* nested, const ZTEKRelationshipMapping& relation, zentari::platform::Error* error);
    static bool keyPathTree(const ZTEKObjectMapping& mapping, KeyPathNode& root, zentari::platform::Error* error);
    static bool checkPlainKey(std::string_view key, zentari::platform::Error* error);
    static bool fail(zentari::platform::Error* error, int64_t code, std::string message);

    std::shared_ptr<ZTDataWriter> writer_;
    ZTMessagePackSafeValueTransfromer transformer_;
};
