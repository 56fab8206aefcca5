#pragma once

#include <optional>
#include <string>

#include "Monitors/Analytics/Hooks/ZTAnalyticsLibraryHook.h"
#include "platform/standins/runtime/Object.h"
#include "platform/values/Map.h"

// Adobe Mobile. The class methods of "ADBMobile" it replaces, as the library declares them in the
// runtime:
//   +collectLifecycleData                        void()             -> a started event
//   +collectLifecycleDataWithAdditionalData:     void(Value data)   -> a started event
//   +overrideConfigPath:                         void(Value path)   -> the file's JSON object merged
//                                                                      into the credentials
//   +trackState:data:, +trackAction:data:        void(Value name, Value data) -> "regular"
//   +trackTimedActionStart:data:, +trackTimedActionUpdate:data:, +trackTimedActionEnd:data:
//                                                void(Value action, Value data)
//                                                -> "timedStart", "timedUpdate", "timedEnd"
class ZTAdobeHook final : public ZTAnalyticsLibraryHook {
public:
    // Configuration files larger than this leave the credentials as they are.
    static constexpr size_t kMaximumConfigFileSize = 1 << 20;

    ZTAdobeHook();

    void installCollectHook();
    void installConfigHook();
    void installTrackStateHook();
    void installTrackActionHook();
    void installTrackTimedActionHook();
    // With the additional data (absent for "collectLifecycleData").
    void sendStartEvent(zentari::platform::runtime::Object* receiver, const zentari::platform::Value& data);
    void sendTimedAction(const zentari::platform::Value& action, const zentari::platform::Value& data, const std::string& type);

protected:
    void installHooks() override;

private:
    void installRecordingHook(const char* selector, const char* type);
    void mergeConfigFile(const zentari::platform::Value& path);
    static std::optional<zentari::platform::Map> jsonObjectOfFile(const std::string& path);
};
