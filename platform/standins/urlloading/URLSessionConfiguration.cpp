#include "platform/standins/urlloading/URLSessionConfiguration.h"

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform {

using runtime::Class;
using runtime::Id;

namespace {

URLSessionConfiguration* asConfiguration(runtime::Object* self)
{
    return dynamic_cast<URLSessionConfiguration*>(self);
}

}  // namespace

Class* URLSessionConfiguration::configurationClass()
{
    static Class* const cls = registerConfigurationClass();
    return cls;
}

URLSessionConfiguration::Settings URLSessionConfiguration::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

Class* URLSessionConfiguration::registerConfigurationClass()
{
    return runtime::ClassBuilder(kClassName, runtime::rootClass())
        .instancesOf<URLSessionConfiguration>()
        .classMethod("defaultSessionConfiguration",
                     [](runtime::Object* self) -> Id { return runtime::makeObject<URLSessionConfiguration>(static_cast<Class*>(self)); })
        .instanceMethod("timeoutIntervalForRequest",
                        [](runtime::Object* self) {
                            auto* configuration = asConfiguration(self);
                            return configuration ? configuration->settings().timeoutIntervalForRequest : 0.0;
                        })
        .instanceMethod("setTimeoutIntervalForRequest:",
                        [](runtime::Object* self, double seconds) {
                            if (auto* configuration = asConfiguration(self)) {
                                std::lock_guard lock(configuration->mutex_);
                                configuration->settings_.timeoutIntervalForRequest = seconds;
                            }
                        })
        .instanceMethod("trustedCAFile",
                        [](runtime::Object* self) {
                            auto* configuration = asConfiguration(self);
                            return configuration ? configuration->settings().trustedCAFile : std::string();
                        })
        .instanceMethod("setTrustedCAFile:",
                        [](runtime::Object* self, const std::string& path) {
                            if (auto* configuration = asConfiguration(self)) {
                                std::lock_guard lock(configuration->mutex_);
                                configuration->settings_.trustedCAFile = path;
                            }
                        })
        .instanceMethod("hostAddresses",
                        [](runtime::Object* self) {
                            auto* configuration = asConfiguration(self);
                            return configuration ? configuration->settings().hostAddresses : std::vector<std::string>();
                        })
        .instanceMethod("setHostAddresses:",
                        [](runtime::Object* self, const std::vector<std::string>& entries) {
                            if (auto* configuration = asConfiguration(self)) {
                                std::lock_guard lock(configuration->mutex_);
                                configuration->settings_.hostAddresses = entries;
                            }
                        })
        .instanceMethod("copy",
                        [](runtime::Object* self) -> Id {
                            auto* configuration = asConfiguration(self);
                            if (!configuration)
                                return nullptr;
                            auto copy = runtime::makeObject<URLSessionConfiguration>(configurationClass());
                            copy->settings_ = configuration->settings();
                            return copy;
                        })
        .registerClass();
}

}  // namespace zentari::platform
