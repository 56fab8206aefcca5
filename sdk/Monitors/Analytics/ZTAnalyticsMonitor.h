#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/Analytics/ZTAnalyticsListRequest.h"
#include "Monitors/Analytics/ZTAnalyticsObserver.h"

inline constexpr const char* ZTAnalyticsMonitorDomain = "kAnalyticsMonitorDomain";

// Tells the service what the host hands its analytics libraries. While running it sends every
// event the observers' hooks record (at the first start also those kept since the library loaded);
// while stopped those events are dropped. Answers "analytics.list-analytics" with the libraries
// present in the process.
class ZTAnalyticsMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTAnalyticsMonitor";
    static std::optional<std::string> monitorId();

    // With the process's default observers.
    void initWithArguments(const zentari::platform::Array& arguments) override;
    void initWithArguments(const zentari::platform::Array& arguments, std::vector<std::shared_ptr<ZTAnalyticsObserver>> observers);

    void start() override;
    void stop() override;
    void handleListRequest(const std::shared_ptr<ZTAnalyticsListRequest>& request);

    const std::vector<std::shared_ptr<ZTAnalyticsObserver>>& observers() const { return observers_; }

private:
    std::vector<std::shared_ptr<ZTAnalyticsObserver>> observers_;
};
