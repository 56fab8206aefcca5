#pragma once

#include <atomic>
#include <cstdint>

// The state of the ping cycle: 0 idle, 1 ping sent and no pong yet, 2 pong received.
class ZTPingPongState {
public:
    enum : int32_t { Idle = 0, PingSent = 1, PongReceived = 2 };

    int32_t currentState() const { return state_.load(); }
    void pingSent() { state_.store(PingSent); }
    void pongReceived() { state_.store(PongReceived); }
    void clear() { state_.store(Idle); }

private:
    std::atomic<int32_t> state_{Idle};
};
