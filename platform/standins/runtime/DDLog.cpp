#include "platform/standins/runtime/DDLog.h"

#include <unistd.h>

#include <mutex>

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform::runtime {

namespace {

void writeLine(const Value& message)
{
    std::string line = message.string() ? *message.string() : std::string();
    line.push_back('\n');
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

bool DDLog::registerClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ClassBuilder builder(kClassName, rootClass());
        if (!builder.isValid())
            return;
        builder.classMethod(kLogSelector, [](Object*, bool, const Value& message, unsigned long, unsigned long, long, const char*,
                                             const char*, unsigned long, const Value&) { writeLine(message); });
        builder.registerClass();
    });
    return lookUpClass(kClassName) != nullptr;
}

void DDLog::log(bool asynchronous, const std::string& message, unsigned long level, unsigned long flag, long context, const char* file,
                const char* function, unsigned long line, const Value& tag)
{
    Class* cls = lookUpClass(kClassName);
    if (!cls)
        return;
    msgSend<void(bool, Value, unsigned long, unsigned long, long, const char*, const char*, unsigned long, Value)>(
        cls, Selector::named(kLogSelector), asynchronous, Value(message), level, flag, context, file, function, line, tag);
}

// Registered at load, like the classes of a linked framework, so that hooks made early find it.
__attribute__((constructor)) static void registerDDLogClass()
{
    DDLog::registerClass();
}

}  // namespace zentari::platform::runtime
