#pragma once

#include <vector>

#include "Monitors/HTTP/Model/ZTHTTPTransactionMetrics.h"

// The metrics of one exchange: one transaction per hop, in order; the last produced the final
// response.
struct ZTHTTPTaskMetrics {
    std::vector<ZTHTTPTransactionMetrics> transactionMetrics;
};
