#include "Monitors/Analytics/ZTAnalyticSystemInfo.h"

#include "platform/standins/runtime/Runtime.h"

using zentari::platform::Value;

ZTAnalyticSystemInfo::ZTAnalyticSystemInfo(std::string analyticID, std::string principalClassName)
    : analyticID_(std::move(analyticID)), principalClassName_(std::move(principalClassName))
{
    resolvePrincipalClass();
}

std::shared_ptr<ZTAnalyticSystemInfo> ZTAnalyticSystemInfo::firebaseInfo()
{
    return std::make_shared<ZTAnalyticSystemInfo>("firebaseanalytics", "FIRApp");
}

std::shared_ptr<ZTAnalyticSystemInfo> ZTAnalyticSystemInfo::googleAnalyticsInfo()
{
    return std::make_shared<ZTAnalyticSystemInfo>("googleanalytics", "GAI");
}

std::shared_ptr<ZTAnalyticSystemInfo> ZTAnalyticSystemInfo::mixpanelInfo()
{
    return std::make_shared<ZTAnalyticSystemInfo>("mixpanelanalytics", "Mixpanel");
}

std::shared_ptr<ZTAnalyticSystemInfo> ZTAnalyticSystemInfo::flurryInfo()
{
    return std::make_shared<ZTAnalyticSystemInfo>("flurryanalytics", "Flurry");
}

std::shared_ptr<ZTAnalyticSystemInfo> ZTAnalyticSystemInfo::adobeInfo()
{
    return std::make_shared<ZTAnalyticSystemInfo>("adobeanalytics", "ADBMobile");
}

ZTEKObjectMapping ZTAnalyticSystemInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
        m.map("analyticId", [](const Self& info) { return Value(info.analyticID()); });
        m.map("version", [](const Self& info) { return Value(info.analyticVersion()); });
        m.map("credentials", [](const Self& info) { return Value(info.credentials()); });
    });
}

bool ZTAnalyticSystemInfo::resolvePrincipalClass()
{
    if (!loaded())
        principalClass_.store(zentari::platform::runtime::lookUpClass(principalClassName_), std::memory_order_release);
    return loaded();
}

std::optional<std::string> ZTAnalyticSystemInfo::analyticVersion() const
{
    std::lock_guard lock(mutex_);
    return analyticVersion_;
}

void ZTAnalyticSystemInfo::setAnalyticVersion(std::optional<std::string> version)
{
    std::lock_guard lock(mutex_);
    analyticVersion_ = std::move(version);
}

std::optional<zentari::platform::Map> ZTAnalyticSystemInfo::credentials() const
{
    std::lock_guard lock(mutex_);
    return credentials_;
}

void ZTAnalyticSystemInfo::setCredentials(std::optional<zentari::platform::Map> credentials)
{
    std::lock_guard lock(mutex_);
    credentials_ = std::move(credentials);
}
