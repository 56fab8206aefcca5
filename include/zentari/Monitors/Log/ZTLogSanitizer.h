#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "zentari/Core/Monitors/ZTMonitorSanitizer.h"
#include "zentari/Monitors/Log/ZTLogMonitorEvent.h"

// The host's log filter. The filter gets every line that passed the source and level checks and
// returns it, changed or not, or nullopt to drop it; without a filter lines pass unchanged.
//
// The filter runs on the thread that produced the line. Lines it logs itself (ZTRLog) are dropped
// rather than filtered again. A filter that writes to stdout or stderr while the console is
// captured feeds its own output back as new lines.
class ZTLogSanitizer : public ZTMonitorSanitizer {
public:
    using Filter = std::function<std::optional<ZTLogMonitorEvent>(const ZTLogMonitorEvent& event)>;

    ZTLogSanitizer() = default;
    explicit ZTLogSanitizer(Filter filter) : filter_(std::move(filter)) {}

    Filter filter() const;
    void setFilter(Filter filter);

    // A ZTLogMonitorEvent goes through the filter; anything else passes unchanged.
    std::shared_ptr<const ZTSerializable> filterEvent(std::shared_ptr<const ZTSerializable> event) override;

private:
    mutable std::mutex mutex_;
    Filter filter_;
};
