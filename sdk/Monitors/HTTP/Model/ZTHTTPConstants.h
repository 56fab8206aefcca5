#pragma once

#include <cstdint>

// Bodies of at least this many bytes never travel inside an event.
inline constexpr uint64_t ZTMaximumBodySize = 204800;
// Exported for hosts; the SDK itself does not read it.
inline constexpr uint64_t ZTE2EMaximumBodySize = 655360;
