#include "Monitors/Analytics/Hooks/ZTAdobeHook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Monitors/Analytics/Hooks/ZTGetterAnswer.h"
#include "Monitors/Analytics/Hooks/ZTSwizzleMethod.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/text/Json.h"

using zentari::platform::Map;
using zentari::platform::Value;
using namespace zentari::platform::runtime;

ZTAdobeHook::ZTAdobeHook() : ZTAnalyticsLibraryHook(ZTAnalyticSystemInfo::adobeInfo(), {"ADBMobile"}) {}

void ZTAdobeHook::installHooks()
{
    installCollectHook();
    installConfigHook();
    installTrackStateHook();
    installTrackActionHook();
    installTrackTimedActionHook();
}

void ZTAdobeHook::installCollectHook()
{
    auto weak = weakHook<ZTAdobeHook>();
    Class* adobe = info()->principalClass();
    ztr_swizzle_method(Selector::named("collectLifecycleData"), adobe, [weak](Imp previous) {
        return makeImp([weak, previous](Object* self) {
            if (auto hook = weak.lock())
                safely([&] { hook->sendStartEvent(self, Value()); });
            previous->call<void>(self);
        });
    });
    ztr_swizzle_method(Selector::named("collectLifecycleDataWithAdditionalData:"), adobe, [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& data) {
            if (auto hook = weak.lock())
                safely([&] { hook->sendStartEvent(self, data); });
            previous->call<void>(self, data);
        });
    });
}

void ZTAdobeHook::installConfigHook()
{
    auto weak = weakHook<ZTAdobeHook>();
    ztr_swizzle_method(Selector::named("overrideConfigPath:"), info()->principalClass(), [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& path) {
            if (auto hook = weak.lock())
                safely([&] { hook->mergeConfigFile(path); });
            previous->call<void>(self, path);
        });
    });
}

void ZTAdobeHook::installTrackStateHook()
{
    installRecordingHook("trackState:data:", "regular");
}

void ZTAdobeHook::installTrackActionHook()
{
    installRecordingHook("trackAction:data:", "regular");
}

void ZTAdobeHook::installTrackTimedActionHook()
{
    installRecordingHook("trackTimedActionStart:data:", "timedStart");
    installRecordingHook("trackTimedActionUpdate:data:", "timedUpdate");
    installRecordingHook("trackTimedActionEnd:data:", "timedEnd");
}

void ZTAdobeHook::installRecordingHook(const char* selector, const char* type)
{
    auto weak = weakHook<ZTAdobeHook>();
    ztr_swizzle_method(Selector::named(selector), info()->principalClass(), [weak, type = std::string(type)](Imp previous) {
        return makeImp([weak, previous, type](Object* self, const Value& name, const Value& data) {
            if (auto hook = weak.lock())
                safely([&] { hook->sendTimedAction(name, data, type); });
            previous->call<void>(self, name, data);
        });
    });
}

void ZTAdobeHook::sendStartEvent(Object* receiver, const Value& data)
{
    if (respondsToSelector(info()->principalClass(), Selector::named("version"))) {
        Value version = answerToGetter(receiver, "version");
        info()->setAnalyticVersion(version.string() ? std::optional<std::string>(*version.string()) : std::nullopt);
    }
    if (const Map* additional = data.map())
        info()->setCredentials(*additional);
    recordStartedEvent();
}

void ZTAdobeHook::sendTimedAction(const Value& action, const Value& data, const std::string& type)
{
    recordEvent(action, type, data);
}

void ZTAdobeHook::mergeConfigFile(const Value& path)
{
    const std::string* text = path.string();
    std::optional<Map> file = text ? jsonObjectOfFile(*text) : std::nullopt;
    if (!file)
        return;
    Map merged = info()->credentials().value_or(Map{});
    for (const auto& [key, value] : *file)
        merged.set(key, value);
    info()->setCredentials(std::move(merged));
}

// The JSON object a regular file holds. Opened without blocking (a FIFO would wait for a writer)
// and read only up to the size limit, since this runs on the host's thread.
std::optional<Map> ZTAdobeHook::jsonObjectOfFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::string contents;
    bool readable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && size_t(status.st_size) <= kMaximumConfigFileSize;
    if (readable) {
        char chunk[8192];
        ssize_t count;
        while ((count = ::read(fd, chunk, sizeof chunk)) > 0 && contents.size() + size_t(count) <= kMaximumConfigFileSize)
            contents.append(chunk, size_t(count));
        readable = count == 0;
    }
    ::close(fd);
    if (!readable)
        return std::nullopt;
    std::optional<Value> parsed = zentari::platform::Json::parse(contents);
    if (!parsed || !parsed->map())
        return std::nullopt;
    return *parsed->map();
}
