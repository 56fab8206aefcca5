#pragma once

#include <memory>
#include <vector>

#include "Core/ObjectMapping/ZTModel.h"
#include "Monitors/Analytics/ZTAnalyticSystemInfo.h"

// The answer to "analytics.list-analytics": {"analytics": [info, ...]}.
class ZTAnalyticsList final : public ZTModel<ZTAnalyticsList, "ZTAnalyticsList"> {
public:
    explicit ZTAnalyticsList(std::vector<std::shared_ptr<ZTAnalyticSystemInfo>> analyticsInfo)
        : analyticSystems_(std::move(analyticsInfo))
    {
    }

    static ZTEKObjectMapping objectMapping();

    const std::vector<std::shared_ptr<ZTAnalyticSystemInfo>>& analyticSystems() const { return analyticSystems_; }

private:
    std::vector<std::shared_ptr<ZTAnalyticSystemInfo>> analyticSystems_;
};
