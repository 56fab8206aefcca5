#include "Monitors/CoreData/Observing/ZTCDFailureEvent.h"

#include "Core/Utilities/ZTPropertyAccessor.h"
#include "Monitors/CoreData/Observing/ZTCDOKeys.h"
#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"

namespace {

std::string errorText(const std::optional<zentari::platform::Error>& error)
{
    if (!error)
        return ZTCDFailureEvent::kUnknownErrorText;
    return error->localizedDescription() + ". " + zentari::platform::Value(error->userInfo()).description();
}

// The key under which objects of the sender's kind carry their id; nullptr for other kinds.
const void* idKeyOf(zentari::platform::runtime::Object* sender)
{
    if (dynamic_cast<zentari::platform::objectstore::ManagedObjectContext*>(sender))
        return &kCDOManagedObjectContextUUIDKey;
    if (dynamic_cast<zentari::platform::objectstore::ManagedObject*>(sender))
        return &kCDOManagedObjectUUIDKey;
    if (dynamic_cast<zentari::platform::objectstore::PersistentStoreCoordinator*>(sender))
        return &kCDOStoreCoordinatorUUIDKey;
    return nullptr;
}

zentari::platform::Map senderDescription(zentari::platform::runtime::Object* sender)
{
    if (!sender)
        return {};
    const void* key = idKeyOf(sender);
    std::optional<std::string> id = key ? assignUUID(sender, key) : std::nullopt;
    return zentari::platform::Map{{"senderClass", sender->className()}, {"uuid", id.value_or("")}};
}

}  // namespace

ZTCDFailureEvent::ZTCDFailureEvent(const std::optional<zentari::platform::Error>& error, zentari::platform::runtime::Object* sender)
{
    payload = zentari::platform::Map{{"error", errorText(error)}, {"sender", senderDescription(sender)}};
}
