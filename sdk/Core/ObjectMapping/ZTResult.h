#pragma once

#include <memory>
#include <optional>

#include "platform/values/Error.h"
#include "platform/values/Value.h"

// The outcome of writing one message: the bytes on success, the error on failure.
class ZTResult {
public:
    static ZTResult success(std::shared_ptr<const zentari::platform::Bytes> data);
    static ZTResult failure(zentari::platform::Error error);

    bool success() const { return success_; }
    // Null on failure.
    const std::shared_ptr<const zentari::platform::Bytes>& data() const { return data_; }
    // Nullopt on success.
    const std::optional<zentari::platform::Error>& error() const { return error_; }

private:
    ZTResult() = default;

    bool success_ = false;
    std::shared_ptr<const zentari::platform::Bytes> data_;
    std::optional<zentari::platform::Error> error_;
};
