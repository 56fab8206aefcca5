#pragma once

#include <cstdint>
#include <memory>

namespace zentari::platform {

class HttpEngine;

// A request on its way. Dropping the handle does not stop the request.
class HttpTask {
public:
    HttpTask(uint64_t id, std::weak_ptr<HttpEngine> engine) : id_(id), engine_(std::move(engine)) {}

    uint64_t id() const { return id_; }
    // Stops the transfer; its completion gets "cancelled" (NSURLErrorDomain -999) unless it has
    // already ended, in which case nothing happens. Returns at once; safe from any thread.
    void cancel();

private:
    const uint64_t id_;
    const std::weak_ptr<HttpEngine> engine_;
};

}  // namespace zentari::platform
