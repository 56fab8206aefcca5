#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/Environment/ZTEnvironmentInfoProvider.h"
#include "Monitors/Environment/ZTEnvironmentInfoRequest.h"

// Tells the service about the process: one "env-info-updated" event at every start, and the same
// facts, gathered anew, in answer to "environment.get-env-info", also while stopped.
class ZTEnvironmentMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTEnvironmentMonitor";
    static std::optional<std::string> monitorId();

    // With a provider of the real process facts.
    void initWithArguments(const zentari::platform::Array& arguments) override;
    void initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTEnvironmentInfoProvider> infoProvider);

    void start() override;
    void sendInfoEvent();
    void handleEnvironmentInfoRequest(const std::shared_ptr<ZTEnvironmentInfoRequest>& request);

private:
    std::shared_ptr<ZTEnvironmentInfoProvider> environmentInfoProvider_;
};
