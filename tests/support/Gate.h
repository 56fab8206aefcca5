#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zt::test {

// A one-way signal between threads: closed until open() is called. Waits are bounded, so a broken
// test fails instead of hanging.
class Gate {
public:
    void open();
    bool isOpen() const;
    // True when the gate opened before the timeout.
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace zt::test
