#include "Monitors/Analytics/Hooks/ZTGetterAnswer.h"

#include "platform/standins/runtime/MessageSend.h"

using zentari::platform::Value;

Value answerToGetter(zentari::platform::runtime::Object* receiver, std::string_view getter)
{
    using namespace zentari::platform::runtime;
    Selector selector = Selector::named(getter);
    if (!receiver || !respondsToSelector(receiver, selector))
        return Value();
    Imp imp = receiver->getClass()->lookUpImplementation(selector);
    if (!imp)
        return Value();
    try {
        return imp->invokeAsGetter(receiver).value_or(Value());
    } catch (...) {
        return Value();
    }
}
