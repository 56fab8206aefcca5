#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "zentari/Core/Monitors/ZTMonitorSanitizer.h"
#include "zentari/Monitors/HTTP/ZTHTTPEvent.h"

// An HTTP filter. The filter gets each event that is not yet blocked and returns it, changed or
// not, or nullptr to drop it; without a filter events pass unchanged. A blocked event never
// reaches the filter and stays blocked.
//
// The filter runs on the thread that recorded the exchange and must not block.
class ZTHTTPMonitorSanitizer : public ZTMonitorSanitizer {
public:
    using Filter = std::function<std::shared_ptr<ZTHTTPEvent>(std::shared_ptr<ZTHTTPEvent> event)>;

    ZTHTTPMonitorSanitizer() = default;
    explicit ZTHTTPMonitorSanitizer(Filter filter) : filter_(std::move(filter)) {}

    Filter filter() const;
    void setFilter(Filter filter);

    std::shared_ptr<ZTHTTPEvent> filterHTTPEvent(std::shared_ptr<ZTHTTPEvent> event) const;
    // A ZTHTTPEvent goes through the filter as a copy; anything else passes unchanged.
    std::shared_ptr<const ZTSerializable> filterEvent(std::shared_ptr<const ZTSerializable> event) override;

private:
    mutable std::mutex mutex_;
    Filter filter_;
};
