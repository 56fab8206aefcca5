#pragma once

// Association keys of the Core Data observation: the addresses of these one-byte variables.
extern "C" {
extern const char kCDOManagedObjectContextUUIDKey;
extern const char kCDOManagedObjectUUIDKey;
extern const char kCDOStoreCoordinatorUUIDKey;
extern const char kCDOStoreUUIDKey;
// Holds a model's file name, not an id.
extern const char kCDOModelNameKey;
extern const char kCDOStoreContainerUUIDKey;
extern const char kCDOStoreContainerContextKey;
}
