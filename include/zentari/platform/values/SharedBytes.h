#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "zentari/platform/values/Value.h"

namespace zentari::platform {

// Bytes that several holders keep and none changes: a copy shares the one buffer, so a large body
// handed from the host's request to the HTTP recorder, its events, the filters and the body cache is
// held once. Made from Bytes where Bytes were given, and read as Bytes; a holder that wants other
// bytes puts a new value in its place, nobody changes the shared ones.
class SharedBytes {
public:
    SharedBytes() : bytes_(std::make_shared<const Bytes>()) {}
    SharedBytes(Bytes bytes) : bytes_(std::make_shared<const Bytes>(std::move(bytes))) {}
    explicit SharedBytes(std::shared_ptr<const Bytes> bytes)
        : bytes_(bytes ? std::move(bytes) : std::make_shared<const Bytes>())
    {
    }

    const Bytes& bytes() const { return *bytes_; }
    operator const Bytes&() const { return *bytes_; }
    // The buffer itself, for a holder that keeps it beyond this value.
    const std::shared_ptr<const Bytes>& shared() const { return bytes_; }

    size_t size() const { return bytes_->size(); }
    bool empty() const { return bytes_->empty(); }
    const uint8_t* data() const { return bytes_->data(); }
    Bytes::const_iterator begin() const { return bytes_->begin(); }
    Bytes::const_iterator end() const { return bytes_->end(); }

    // Equal contents; a shared buffer is not read.
    friend bool operator==(const SharedBytes& a, const SharedBytes& b) { return a.bytes_ == b.bytes_ || *a.bytes_ == *b.bytes_; }
    friend bool operator!=(const SharedBytes& a, const SharedBytes& b) { return !(a == b); }
    friend bool operator==(const SharedBytes& a, const Bytes& b) { return *a.bytes_ == b; }
    friend bool operator==(const Bytes& a, const SharedBytes& b) { return a == *b.bytes_; }
    friend bool operator!=(const SharedBytes& a, const Bytes& b) { return !(a == b); }
    friend bool operator!=(const Bytes& a, const SharedBytes& b) { return !(a == b); }

private:
    std::shared_ptr<const Bytes> bytes_;
};

}  // namespace zentari::platform
