#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/standins/runtime/Class.h"
#include "platform/values/Map.h"

// One analytics library the host may link: its id, whether its principal class is present, and the
// version and configuration values the host handed it, as far as its hook has learnt them.
// Written as {"analyticId", "version", "credentials"}. Hooks fill it in on the host's threads while
// the service's answers read it elsewhere, so the mutable parts sit behind a lock.
class ZTAnalyticSystemInfo final : public ZTModel<ZTAnalyticSystemInfo, "ZTAnalyticSystemInfo"> {
public:
    // Looks the principal class up by name at once.
    ZTAnalyticSystemInfo(std::string analyticID, std::string principalClassName);

    static std::shared_ptr<ZTAnalyticSystemInfo> firebaseInfo();
    static std::shared_ptr<ZTAnalyticSystemInfo> googleAnalyticsInfo();
    static std::shared_ptr<ZTAnalyticSystemInfo> mixpanelInfo();
    static std::shared_ptr<ZTAnalyticSystemInfo> flurryInfo();
    static std::shared_ptr<ZTAnalyticSystemInfo> adobeInfo();

    static ZTEKObjectMapping objectMapping();

    const std::string& analyticID() const { return analyticID_; }
    const std::string& principalClassName() const { return principalClassName_; }
    zentari::platform::runtime::Class* principalClass() const { return principalClass_.load(std::memory_order_acquire); }
    bool loaded() const { return principalClass() != nullptr; }
    // Looks the principal class up again, for a library whose classes register after the SDK
    // loaded; returns loaded().
    bool resolvePrincipalClass();

    std::optional<std::string> analyticVersion() const;
    void setAnalyticVersion(std::optional<std::string> version);
    std::optional<zentari::platform::Map> credentials() const;
    void setCredentials(std::optional<zentari::platform::Map> credentials);

private:
    const std::string analyticID_;
    const std::string principalClassName_;
    std::atomic<zentari::platform::runtime::Class*> principalClass_{nullptr};

    mutable std::mutex mutex_;
    std::optional<std::string> analyticVersion_;
    std::optional<zentari::platform::Map> credentials_;
};
