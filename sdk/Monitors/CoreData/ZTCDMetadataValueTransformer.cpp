#include "Monitors/CoreData/ZTCDMetadataValueTransformer.h"

#include "platform/standins/objectstore/AttributeDescription.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/RelationshipDescription.h"

namespace os = zentari::platform::objectstore;

std::string ZTCDMetadataValueTransformer::attributeType(int64_t type) const
{
    switch (type) {
    case os::kInteger16AttributeType: return "integer16";
    case os::kInteger32AttributeType: return "integer32";
    case os::kInteger64AttributeType: return "integer64";
    case os::kDecimalAttributeType: return "decimal";
    case os::kDoubleAttributeType: return "double";
    case os::kFloatAttributeType: return "float";
    case os::kStringAttributeType: return "string";
    case os::kBooleanAttributeType: return "boolean";
    case os::kDateAttributeType: return "date";
    case os::kBinaryDataAttributeType: return "binaryData";
    case os::kUUIDAttributeType: return "uuid";
    case os::kURIAttributeType: return "uri";
    case os::kTransformableAttributeType: return "transformable";
    case os::kObjectIDAttributeType: return "objectId";
    default: return "unknown";
    }
}

std::string ZTCDMetadataValueTransformer::deleteRule(int64_t rule) const
{
    switch (rule) {
    case os::kNullifyDeleteRule: return "nullify";
    case os::kCascadeDeleteRule: return "cascade";
    case os::kDenyDeleteRule: return "deny";
    default: return "noAction";
    }
}

std::string ZTCDMetadataValueTransformer::concurrencyType(int64_t type) const
{
    switch (type) {
    case os::kMainQueueConcurrencyType: return "mainQueue";
    case os::kPrivateQueueConcurrencyType: return "privateQueue";
    default: return "confinement";
    }
}
