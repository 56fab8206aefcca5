#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/UserDefaults/ZTDefaultsValueTransformer.h"
#include "Monitors/UserDefaults/ZTGetDefaultsRequest.h"
#include "Monitors/UserDefaults/ZTGetValueRequest.h"
#include "Monitors/UserDefaults/ZTRemoveValueRequest.h"
#include "Monitors/UserDefaults/ZTSetValueRequest.h"
#include "Monitors/UserDefaults/ZTUserDefaultsObserver.h"
#include "platform/standins/defaults/UserDefaultsObject.h"

// Shows the host's standard defaults to the service: the whole content at each start, then every
// write, removal and synchronisation the hooks see; and reads and edits them on request. Values
// travel wrapped (ZTDefaultsValueTransformer).
class ZTUserDefaultsMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTUserDefaultsMonitor";
    static constexpr const char* kErrorDomain = "kZTUserDefaultsMonitorDomain";
    static std::optional<std::string> monitorId();

    // Over the standard defaults and the shared observer.
    void initWithArguments(const zentari::platform::Array& arguments) override;
    void initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<zentari::platform::UserDefaultsObject> defaults,
                           std::shared_ptr<ZTUserDefaultsObserver> observer,
                           std::shared_ptr<ZTDefaultsValueTransformer> valueTransformer);

    void start() override;
    void stop() override;
    void sendContentEvent();

    void handleGetDefaultsRequest(const std::shared_ptr<ZTGetDefaultsRequest>& request);
    void handleGetDefaultsValueRequest(const std::shared_ptr<ZTGetValueRequest>& request);
    void handleSetDefaultsValueRequest(const std::shared_ptr<ZTSetValueRequest>& request);
    void handleRemoveDefaultsValueRequest(const std::shared_ptr<ZTRemoveValueRequest>& request);

    static zentari::platform::Error invalidValueError();
    static zentari::platform::Error invalidParametersError();
    static zentari::platform::Error keyDoesntExistError(const zentari::platform::Value& key);
    static zentari::platform::Error typeMismatchError(const std::string& type, const zentari::platform::Value& value);

    const std::shared_ptr<zentari::platform::UserDefaultsObject>& defaults() const { return defaults_; }

private:
    void respond(std::shared_ptr<const ZTSerializable> answer, const ZTRequest& request);
    void respondWithError(const zentari::platform::Error& error, const ZTRequest& request);

    std::shared_ptr<zentari::platform::UserDefaultsObject> defaults_;
    std::shared_ptr<ZTUserDefaultsObserver> observer_;
    std::shared_ptr<ZTDefaultsValueTransformer> valueTransformer_;
};
