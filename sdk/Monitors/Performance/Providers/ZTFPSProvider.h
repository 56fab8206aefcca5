#pragma once

#include <cstdint>

// The frame rate of the host's display. Nothing on this platform reports displayed frames, so
// there are none to count.
class ZTFPSProvider {
public:
    int64_t fps() const { return 0; }
};
