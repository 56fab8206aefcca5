#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/http/HttpRequest.h"
#include "platform/values/Value.h"

// What the observer keeps of one running exchange: its request and the body gathered so far. The
// body is kept up to kMaximumBodySize; past it the body reads as empty (each piece is still counted
// where it is recorded). A declared length only sizes the first reservation, never past kMaximumReservation, so a
// peer that announces a huge body cannot make the host allocate it.
class ZTHTTPInternalRequestState {
public:
    static constexpr size_t kMaximumBodySize = 32u * 1024 * 1024;
    static constexpr size_t kMaximumReservation = 1024u * 1024;

    const std::optional<zentari::platform::HttpRequest>& request() const { return request_; }
    void setRequest(zentari::platform::HttpRequest request) { request_ = std::move(request); }

    // A new, empty body for the answer, its room reserved from the declared length (-1 unknown).
    void resetAccumulator(int64_t expectedContentLength);
    void append(const zentari::platform::Bytes& data);
    // What comes now is past the cap: the body reads as empty from here on.
    void discardBody();
    // The gathered body; empty once it went past the cap.
    zentari::platform::Bytes body() const;

private:
    std::optional<zentari::platform::HttpRequest> request_;
    zentari::platform::Bytes accumulator_;
    bool overflowed_ = false;
};
