#pragma once

#include <cstdint>
#include <string>

#include "zentari/platform/values/Error.h"

namespace zentari::platform::objectstore {

inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";

// The platform's error codes that the object store reports.
enum CocoaErrorCode : int64_t {
    kFileReadCorruptFileError = 259,
    kFileReadNoSuchFileError = 260,
    kFileWriteFileExistsError = 516,
    kValidationMultipleErrorsError = 1560,
    kValidationMissingMandatoryPropertyError = 1570,
    kValidationRelationshipDeniedDeleteError = 1600,
    kManagedObjectReferentialIntegrityError = 133000,
    kPersistentStoreInvalidTypeError = 134000,
    kPersistentStoreSaveError = 134030,
    kCoreDataError = 134060,
    kPersistentStoreOperationError = 134070,
    kPersistentStoreUnsupportedRequestTypeError = 134091,
};

// Names of the exceptions the platform raises where the object store returns a raised error.
inline constexpr const char* kInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* kUnknownKeyException = "NSUnknownKeyException";
inline constexpr const char* kObjectInaccessibleException = "NSObjectInaccessibleException";

// The errors the object store hands out, with their texts in one place.
class ObjectStoreError {
public:
    static Error cocoa(int64_t code, const std::string& text);
    static Error noSuchFile(const std::string& path);
    static Error notAStore(const std::string& path);
    static Error unknownStoreType(const std::string& type);
    // A fetch, count or save on a context whose coordinator has no store.
    static Error noStore();
    static Error saveFailed(const Error& cause);
    static Error unparsableFormat(const std::string& format);
    static Error unknownKeyPath(const std::string& keyPath, const std::string& entityName);
    static Error unknownEntity(const std::string& entityName);
    static Error unknownKey(const std::string& key, const std::string& entityName);
    static Error inaccessibleObject(const std::string& objectURI);
};

}  // namespace zentari::platform::objectstore
