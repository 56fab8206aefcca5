#include "Monitors/CoreData/Observing/ZTCDOKeys.h"

extern "C" {
const char kCDOManagedObjectContextUUIDKey = 0;
const char kCDOManagedObjectUUIDKey = 0;
const char kCDOStoreCoordinatorUUIDKey = 0;
const char kCDOStoreUUIDKey = 0;
const char kCDOModelNameKey = 0;
const char kCDOStoreContainerUUIDKey = 0;
const char kCDOStoreContainerContextKey = 0;
}
