#pragma once

#include <chrono>
#include <thread>

namespace zt::test {

// Polls a condition that another thread makes true; false when it did not within the timeout. For
// states that give no signal of their own (an object released on a worker thread).
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zt::test
