#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/standins/runtime/Object.h"
#include "platform/values/Value.h"

namespace zentari::platform::runtime {

// A range of indexes (NSRange).
struct Range {
    size_t location = 0;
    size_t length = 0;
};

// The storage of the platform's mutable arrays. The abstract class "NSMutableArray" has
// `addObject:` built on `insertObject:atIndex:`; its concrete class "__NSArrayM" implements the
// primitives `count`, `objectAtIndex:`, `insertObject:atIndex:`, `removeObjectAtIndex:` and
// `removeObjectsInRange:` over this storage. Elements are Values. An index out of range reads as
// absent and changes nothing. Thread-safe.
class MutableArray : public Object {
public:
    // A new array of the concrete class.
    static std::shared_ptr<MutableArray> make(Array elements = {});

    // The operations send their selector, so an exchanged method or a changed class takes effect.
    size_t count();
    Value objectAtIndex(size_t index);
    void addObject(const Value& element);
    void insertObject(const Value& element, size_t index);
    void removeObjectAtIndex(size_t index);
    void removeObjectsInRange(Range range);

    // The elements as they are now, read directly.
    Array elements() const;

private:
    friend void registerArrayClasses();

    size_t storedCount() const;
    Value storedElement(size_t index) const;
    void storeElement(const Value& element, size_t index);
    void removeStored(Range range);

    mutable std::mutex mutex_;
    Array elements_;
};

// Registers "NSMutableArray" and "__NSArrayM" (at the runtime's start).
void registerArrayClasses();

}  // namespace zentari::platform::runtime
