#include "Monitors/NotificationCenter/ZTNotificationPost.h"

#include <dlfcn.h>

#include <cstring>

#include "Core/ObjectMapping/ZTDateTransformer.h"
#include "Core/Utilities/ZTCounter.h"
#include "Monitors/NotificationCenter/ZTNotificationsFilter.h"
#include "platform/text/Format.h"

namespace {

// The file name of the image that holds this class: the SDK's own executable.
const std::string& sdkExecutableName()
{
    static const std::string name = [] {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<const void*>(&ZTNotificationPost::callStackContainsSDKFrame), &info) == 0 ||
            !info.dli_fname)
            return std::string();
        const char* slash = std::strrchr(info.dli_fname, '/');
        return std::string(slash ? slash + 1 : info.dli_fname);
    }();
    return name;
}

bool contains(const std::optional<std::string>& field, const std::string& part)
{
    return field && field->find(part) != std::string::npos;
}

}  // namespace

ZTNotificationPost::ZTNotificationPost(std::string name, std::optional<std::string> sender, std::string object,
                                       std::optional<zentari::platform::Map> userInfo, Frames frames)
    : name(std::move(name)),
      sender(std::move(sender)),
      object(std::move(object)),
      userInfo(std::move(userInfo)),
      date(zentari::platform::Date::now()),
      order(ZTCounter::incrementShared())
{
    if (callStackContainsSDKFrame(frames)) {
        this->sender = std::string();
        return;
    }
    callStack = std::move(frames);
}

ZTEKObjectMapping ZTNotificationPost::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("notification.name", &Self::name);
        mapping.map("notification.sender", &Self::sender);
        mapping.map("notification.object", &Self::object);
        mapping.map("notification.userInfo", &Self::userInfo);
        mapping.map("private", &Self::privateNotification);
        mapping.map("time", &Self::date, nullptr,
                    [](const zentari::platform::Value& value) { return ZTDateTransformer().transformedValue(value); });
        mapping.map("order", &Self::order);
        mapping.hasMany("callStack", &Self::callStack);
    });
}

std::string ZTNotificationPost::description() const
{
    return zentari::platform::format("%@, name: %@, sender: %@", zentari::platform::Object::description(), name, sender.value_or("nil"));
}

void ZTNotificationPost::updatePrivateState()
{
    privateNotification = ZTNotificationsFilter::isPrivate(sender) || ZTNotificationsFilter::isPrivate(object);
}

bool ZTNotificationPost::callStackContainsSDKFrame(const Frames& frames)
{
    const std::string& sdkName = sdkExecutableName();
    if (sdkName.empty())
        return false;
    for (const auto& frame : frames) {
        if (contains(frame->framework(), sdkName) || contains(frame->method(), sdkName) ||
            contains(frame->klass(), sdkName) || contains(frame->function(), sdkName))
            return true;
    }
    return false;
}
