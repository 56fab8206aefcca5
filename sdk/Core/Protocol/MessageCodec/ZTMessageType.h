#pragma once

#include <cstdint>

// The first value of every frame.
enum ZTMessageType : int64_t {
    // A monitor event; events leave only inside a batch.
    ZTMessageTypeEvent = 10,
    ZTMessageTypeRequest = 20,
    ZTMessageTypeSystemRequest = 21,
    // An answer to a request, sent at once.
    ZTMessageTypeResponse = 30,
    // An answer to a system request; queued like events.
    ZTMessageTypeSystemResponse = 31,
    ZTMessageTypeBatch = 50,
};
