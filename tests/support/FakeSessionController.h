#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "Core/Networking/Session/SessionController/ZTSessionConnectionControllerDelegate.h"
#include "Core/Networking/Session/SessionController/ZTSessionConnectionControllerProtocol.h"

namespace zt::test {

// A connection controller without a network: a switch for the session, a record of the frames it
// took, and the delegate calls a real controller makes, made on the calling thread (which plays the
// WebSocket queue: one caller at a time). Like the real one it never calls its delegate under its
// own lock. The test breaks the controller's hold on its delegate with setDelegate(nullptr).
class FakeSessionController : public ZTSessionConnectionControllerProtocol {
public:
    bool sessionAvailable() const override { return available_.load(); }
    bool sessionRequiresCompression() const override { return requiresCompression_.load(); }
    int64_t sessionID() const override { return sessionID_.load(); }

    bool sendData(std::shared_ptr<const zentari::platform::Bytes> data) override
    {
        std::lock_guard lock(mutex_);
        if (!available_.load())
            return false;
        if (acceptsBeforeRefusals_ > 0) {
            --acceptsBeforeRefusals_;
        } else if (refusals_ > 0) {
            --refusals_;
            return false;
        }
        sent_.push_back(std::move(data));
        return true;
    }

    void setDelegate(std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate) override
    {
        std::lock_guard lock(mutex_);
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate() const override
    {
        std::lock_guard lock(mutex_);
        return delegate_;
    }

    void setRequiresCompression(bool on) { requiresCompression_.store(on); }
    void setSessionID(int64_t id) { sessionID_.store(id); }
    // Of the frames handed over while the session is available, the next `count` after the next
    // `after` are refused.
    void refuseNext(size_t count, size_t after = 0)
    {
        std::lock_guard lock(mutex_);
        refusals_ = count;
        acceptsBeforeRefusals_ = after;
    }

    // The socket opened: the session is available, then the delegate hears of it.
    void open()
    {
        available_.store(true);
        if (auto target = delegate())
            target->sessionControllerDidOpenConnection(*this);
    }
    void restore()
    {
        available_.store(true);
        if (auto target = delegate())
            target->sessionControllerDidRestoreConnection(*this);
    }
    void close()
    {
        available_.store(false);
        if (auto target = delegate())
            target->sessionControllerDidCloseConnection(*this);
    }
    // The socket has room again after a refusal.
    void drain()
    {
        if (auto target = delegate())
            target->sessionControllerDidDrain(*this);
    }
    // The socket ends with frames it took and never wrote.
    void returnUnsent(const std::vector<zentari::platform::Bytes>& frames)
    {
        if (auto target = delegate())
            target->sessionControllerDidReturnUnsentFrames(*this, frames);
    }
    void receive(const zentari::platform::Value& message)
    {
        if (auto target = delegate())
            target->sessionController(*this, message);
    }

    // The frames taken so far, in the order they were taken; the record starts again empty.
    std::vector<std::shared_ptr<const zentari::platform::Bytes>> takeSent()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(sent_, {});
    }

private:
    std::atomic<bool> available_{false};
    std::atomic<bool> requiresCompression_{true};
    std::atomic<int64_t> sessionID_{0};
    mutable std::mutex mutex_;
    size_t refusals_ = 0;
    size_t acceptsBeforeRefusals_ = 0;
    std::vector<std::shared_ptr<const zentari::platform::Bytes>> sent_;
    std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate_;
};

}  // namespace zt::test
