#pragma once

#include "Core/ObjectMapping/ZTModel.h"
#include "Monitors/HTTP/Model/ZTHTTPTransactionMetrics.h"

// How long the phases of one transaction took, in whole nanoseconds (written as doubles).
// A phase that did not happen takes 0: no lookup or connect on a reused connection, no
// handshake on plain HTTP.
class ZTHTTPResponseMetrics final : public ZTModel<ZTHTTPResponseMetrics, "ZTHTTPResponseMetrics"> {
public:
    // All five phases 0, as for a missing transaction.
    ZTHTTPResponseMetrics() = default;
    explicit ZTHTTPResponseMetrics(const ZTHTTPTransactionMetrics& metrics);

    static ZTEKObjectMapping objectMapping();

    double requestDuration() const { return requestDuration_; }
    double responseDuration() const { return responseDuration_; }
    double domainLookupDuration() const { return domainLookupDuration_; }
    double connectDuration() const { return connectDuration_; }
    double secureHandshakeDuration() const { return secureHandshakeDuration_; }

private:
    double requestDuration_ = 0;
    double responseDuration_ = 0;
    double domainLookupDuration_ = 0;
    double connectDuration_ = 0;
    double secureHandshakeDuration_ = 0;
};
