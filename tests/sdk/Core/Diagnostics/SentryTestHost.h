#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/Diagnostics/ZTSentryContext.h"
#include "platform/system/PropertyList.h"
#include "tests/support/TempDir.h"

namespace zt::test {

// A host for report contexts: a bundle folder with the given Info.plist, and an API key and an
// endpoint that a test may change after the sources were handed out.
class SentryTestHost {
public:
    explicit SentryTestHost(const zentari::platform::Map& info = {})
    {
        zentari::platform::PropertyList::writeFile(dir_.file("Info.plist"), zentari::platform::Value(info), 0600);
    }

    std::optional<std::string> apiKey = "zt-live-0123456789abcdef";
    ZTEndpointEnvironment endpoint = ZTEndpointEnvironmentProduction;

    ZTSentryContext::Sources sources()
    {
        return {[this] { return apiKey; }, [this] { return endpoint; },
                std::make_shared<ZTInstallationInfoProvider>(zentari::platform::Bundle(dir_.path()), ZTInstallationInfoProvider::Sources{})};
    }

private:
    TempDir dir_;
};

}  // namespace zt::test
