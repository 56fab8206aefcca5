#include "Monitors/HTTP/Model/ZTHTTPResponseMetrics.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// Offsets from the transfer's start, in microseconds.
struct Phase {
    int64_t startMicros = 0;
    int64_t endMicros = 0;
};

bool reusedConnection(const zentari::platform::HttpTransferMetrics& transfer)
{
    return transfer.connectsOpened == 0;
}

std::optional<Phase> domainLookupPhase(const zentari::platform::HttpTransferMetrics& transfer)
{
    if (reusedConnection(transfer))
        return std::nullopt;
    return Phase{0, transfer.nameLookupMicros};
}

std::optional<Phase> connectPhase(const zentari::platform::HttpTransferMetrics& transfer)
{
    if (reusedConnection(transfer))
        return std::nullopt;
    return Phase{transfer.nameLookupMicros, std::max(transfer.connectMicros, transfer.tlsHandshakeEndMicros)};
}

std::optional<Phase> secureConnectionPhase(const zentari::platform::HttpTransferMetrics& transfer)
{
    if (reusedConnection(transfer) || transfer.tlsHandshakeEndMicros == 0)
        return std::nullopt;
    return Phase{transfer.connectMicros, transfer.tlsHandshakeEndMicros};
}

// Without a body the request ends where it starts.
Phase requestPhase(const zentari::platform::HttpTransferMetrics& transfer)
{
    return Phase{transfer.preTransferMicros, transfer.requestBodyEndMicros.value_or(transfer.preTransferMicros)};
}

Phase responsePhase(const zentari::platform::HttpTransferMetrics& transfer)
{
    return Phase{transfer.startTransferMicros, transfer.totalMicros};
}

// Integer offsets give whole nanoseconds exactly, where a difference of floating-point dates
// would not; a phase that did not happen takes 0.
double nanoseconds(std::optional<Phase> phase)
{
    if (!phase)
        return 0;
    return double((phase->endMicros - phase->startMicros) * 1000);
}

}  // namespace

ZTHTTPResponseMetrics::ZTHTTPResponseMetrics(const ZTHTTPTransactionMetrics& metrics)
    : requestDuration_(nanoseconds(requestPhase(metrics.transfer))),
      responseDuration_(nanoseconds(responsePhase(metrics.transfer))),
      domainLookupDuration_(nanoseconds(domainLookupPhase(metrics.transfer))),
      connectDuration_(nanoseconds(connectPhase(metrics.transfer))),
      secureHandshakeDuration_(nanoseconds(secureConnectionPhase(metrics.transfer)))
{
}

ZTEKObjectMapping ZTHTTPResponseMetrics::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("requestDuration", &Self::requestDuration_);
        mapping.map("responseDuration", &Self::responseDuration_);
        mapping.map("domainLookupDuration", &Self::domainLookupDuration_);
        mapping.map("connectDuration", &Self::connectDuration_);
        mapping.map("secureHandshakeDuration", &Self::secureHandshakeDuration_);
    });
}
