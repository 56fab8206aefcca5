#include "platform/dispatch/DispatchGroup.h"

namespace zentari::platform {

std::shared_ptr<DispatchGroup> DispatchGroup::make()
{
    return std::shared_ptr<DispatchGroup>(new DispatchGroup);
}

void DispatchGroup::enter()
{
    std::lock_guard lock(mutex_);
    ++count_;
}

void DispatchGroup::leave()
{
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, DispatchBlock>> due;
    {
        std::lock_guard lock(mutex_);
        if (count_ == 0 || --count_ > 0)
            return;
        due.swap(notifications_);
        empty_.notify_all();
    }
    for (auto& [queue, block] : due)
        queue->async(std::move(block));
}

void DispatchGroup::async(const std::shared_ptr<DispatchQueue>& queue, DispatchBlock block)
{
    enter();
    // Leaves when the block is gone, whether it ran, threw or was dropped.
    std::shared_ptr<void> member(nullptr, [group = shared_from_this()](void*) { group->leave(); });
    queue->async([member = std::move(member), block = std::move(block)] { block(); });
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue, DispatchBlock block)
{
    {
        std::lock_guard lock(mutex_);
        if (count_ > 0) {
            notifications_.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

bool DispatchGroup::wait(DispatchClock::Duration timeout)
{
    std::unique_lock lock(mutex_);
    return empty_.wait_for(lock, timeout, [this] { return count_ == 0; });
}

void DispatchGroup::wait()
{
    std::unique_lock lock(mutex_);
    empty_.wait(lock, [this] { return count_ == 0; });
}

}  // namespace zentari::platform
