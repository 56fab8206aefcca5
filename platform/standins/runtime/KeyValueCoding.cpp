#include "platform/standins/runtime/KeyValueCoding.h"

#include <cctype>
#include <string>

#include "platform/standins/runtime/Class.h"

namespace zentari::platform::runtime {

namespace {

std::string capitalized(std::string_view key)
{
    std::string text(key);
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// Only selectors some code interned can name a method, so keys from outside never grow the table.
Imp implementationFor(const Class* cls, const std::string& name)
{
    Selector selector = Selector::existing(name);
    return selector ? cls->lookUpImplementation(selector) : nullptr;
}

}  // namespace

Value valueForKey(Object* object, std::string_view key)
{
    const Class* cls = object ? object->getClass() : nullptr;
    if (!cls || key.empty())
        return Value();
    std::string upper = capitalized(key);
    for (const std::string& name : {"get" + upper, std::string(key), "is" + upper, "_" + std::string(key)}) {
        Imp imp = implementationFor(cls, name);
        if (!imp)
            continue;
        try {
            if (auto value = imp->invokeAsGetter(object))
                return *value;
        } catch (...) {
            return Value();
        }
    }
    return Value();
}

bool setValueForKey(Object* object, std::string_view key, const Value& value)
{
    const Class* cls = object ? object->getClass() : nullptr;
    if (!cls || key.empty())
        return false;
    std::string upper = capitalized(key);
    for (const std::string& name : {"set" + upper + ":", "_set" + upper + ":"}) {
        Imp imp = implementationFor(cls, name);
        if (!imp)
            continue;
        try {
            return imp->invokeAsSetter(object, value);
        } catch (...) {
            return false;
        }
    }
    return false;
}

}  // namespace zentari::platform::runtime
