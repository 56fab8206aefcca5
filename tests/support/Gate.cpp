/*
 * Keeps one flag under a mutex with a condition variable, so a wait begun after the opening
 * returns true at once.
 */
#include "tests/support/Gate.h"

namespace zt::test {

void Gate::open()
{
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
}

bool Gate::isOpen() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

bool Gate::wait(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, timeout, [this] { return open_; });
}

}  // namespace zt::test
