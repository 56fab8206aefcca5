#include "Monitors/CoreData/Observing/ZTCDFailureEvent.h"

#include "Core/Utilities/ZTPropertyAccessor.h"
#include "Monitors/CoreData/Observing/ZTCDOKeys.h"
#include "platform/objectstore/ManagedObject.h"
#include "platform/objectstore/ManagedObjectContext.h"
#include "platform/objectstore/PersistentStoreCoordinator.h"

namespace {

std::string errorText(const std::optional<platform::Error>& error)
{
    if (!error)
        return ZTCDFailureEvent::kUnknownErrorText;
    return error->localizedDescription() + ". " + platform::Value(error->userInfo()).description();
}

// The key under which objects of the sender's kind carry their id; nullptr for other kinds.
const void* idKeyOf(platform::runtime::Object* sender)
{
    if (dynamic_cast<platform::objectstore::ManagedObjectContext*>(sender))
        return &kCDOManagedObjectContextUUIDKey;
    if (dynamic_cast<platform::objectstore::ManagedObject*>(sender))
        return &kCDOManagedObjectUUIDKey;
    if (dynamic_cast<platform::objectstore::PersistentStoreCoordinator*>(sender))
        return &kCDOStoreCoordinatorUUIDKey;
    return nullptr;
}

platform::Map senderDescription(platform::runtime::Object* sender)
{
    if (!sender)
        return {};
    const void* key = idKeyOf(sender);
    std::optional<std::string> id = key ? assignUUID(sender, key) : std::nullopt;
    return platform::Map{{"senderClass", sender->className()}, {"uuid", id.value_or("")}};
}

}  // namespace

ZTCDFailureEvent::ZTCDFailureEvent(const std::optional<platform::Error>& error, platform::runtime::Object* sender)
{
    payload = platform::Map{{"error", errorText(error)}, {"sender", senderDescription(sender)}};
}
