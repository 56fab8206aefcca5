#include "platform/standins/objectstore/ObjectStoreError.h"

namespace zentari::platform::objectstore {

Error ObjectStoreError::cocoa(int64_t code, const std::string& text)
{
    return Error(kCocoaErrorDomain, code, text);
}

Error ObjectStoreError::noSuchFile(const std::string& path)
{
    return Error(kCocoaErrorDomain, kFileReadNoSuchFileError,
                 Map{{Error::kLocalizedDescriptionKey, "The file couldn\u2019t be opened because there is no such file."},
                     {"NSFilePath", path}});
}

Error ObjectStoreError::notAStore(const std::string& path)
{
    return Error(kCocoaErrorDomain, kFileReadCorruptFileError,
                 Map{{Error::kLocalizedDescriptionKey, "The file couldn\u2019t be opened because it isn\u2019t in the correct format."},
                     {"NSFilePath", path}});
}

Error ObjectStoreError::unknownStoreType(const std::string& type)
{
    return cocoa(kPersistentStoreInvalidTypeError, "Unsupported store type " + type);
}

Error ObjectStoreError::noStore()
{
    return cocoa(kCoreDataError, "This coordinator has no persistent stores. It cannot perform a save operation.");
}

Error ObjectStoreError::saveFailed(const Error& cause)
{
    return Error(kCocoaErrorDomain, kPersistentStoreSaveError, "The store could not be saved: " + cause.localizedDescription(), cause);
}

Error ObjectStoreError::unparsableFormat(const std::string& format)
{
    return Error::raised(kInvalidArgumentException, "Unable to parse the format string \"" + format + "\"");
}

Error ObjectStoreError::unknownKeyPath(const std::string& keyPath, const std::string& entityName)
{
    return Error::raised(kInvalidArgumentException, "keypath " + keyPath + " not found in entity " + entityName);
}

Error ObjectStoreError::unknownEntity(const std::string& entityName)
{
    return Error::raised(kInvalidArgumentException, "executeFetchRequest:error: could not locate an entity named '" + entityName +
                                                        "' in this model.");
}

Error ObjectStoreError::unknownKey(const std::string& key, const std::string& entityName)
{
    return Error::raised(kUnknownKeyException,
                         "the entity " + entityName + " is not key value coding-compliant for the key \"" + key + "\".");
}

Error ObjectStoreError::inaccessibleObject(const std::string& objectURI)
{
    return Error::raised(kObjectInaccessibleException,
                         "The object's context is gone, so the object at " + objectURI + " can no longer be reached.");
}

}  // namespace zentari::platform::objectstore
