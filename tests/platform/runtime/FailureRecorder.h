#pragma once

#include <mutex>
#include <vector>

#include "platform/standins/runtime/DispatchFailure.h"

namespace zt::test {

// Collects the runtime's dispatch failures while it lives, instead of printing them.
class FailureRecorder {
public:
    FailureRecorder()
    {
        zentari::platform::runtime::setDispatchFailureHandler([this](const zentari::platform::runtime::DispatchFailure& failure) {
            std::lock_guard lock(mutex_);
            failures_.push_back(failure);
        });
    }
    ~FailureRecorder() { zentari::platform::runtime::setDispatchFailureHandler(nullptr); }

    std::vector<zentari::platform::runtime::DispatchFailure> failures() const
    {
        std::lock_guard lock(mutex_);
        return failures_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<zentari::platform::runtime::DispatchFailure> failures_;
};

}  // namespace zt::test
