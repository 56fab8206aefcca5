#include "Monitors/HTTP/Observer/ZTHTTPInternalRequestState.h"

#include <algorithm>

void ZTHTTPInternalRequestState::resetAccumulator(int64_t expectedContentLength)
{
    zentari::platform::Bytes fresh;
    if (expectedContentLength > 0)
        fresh.reserve(std::min<uint64_t>(uint64_t(expectedContentLength), kMaximumReservation));
    accumulator_ = std::move(fresh);
    overflowed_ = false;
}

void ZTHTTPInternalRequestState::append(const zentari::platform::Bytes& data)
{
    if (overflowed_)
        return;
    if (accumulator_.size() + data.size() > kMaximumBodySize) {
        discardBody();
        return;
    }
    accumulator_.insert(accumulator_.end(), data.begin(), data.end());
}

void ZTHTTPInternalRequestState::discardBody()
{
    overflowed_ = true;
    zentari::platform::Bytes().swap(accumulator_);
}

zentari::platform::Bytes ZTHTTPInternalRequestState::body() const
{
    return overflowed_ ? zentari::platform::Bytes{} : accumulator_;
}
