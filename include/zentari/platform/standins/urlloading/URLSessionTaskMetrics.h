#pragma once

#include <cstdint>
#include <vector>

#include "zentari/platform/http/URLTransactionMetrics.h"

namespace zentari::platform {

// What a task's delegate learns of its transfers before its completion: one transaction per hop,
// in the order the hops went.
struct URLSessionTaskMetrics {
    std::vector<URLTransactionMetrics> transactionMetrics;
    // Hops that followed a 3xx.
    int64_t redirectCount = 0;
};

}  // namespace zentari::platform
