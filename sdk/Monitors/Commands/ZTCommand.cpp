#include "Monitors/Commands/ZTCommand.h"

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/text/Format.h"

using zentari::platform::runtime::Class;
using zentari::platform::runtime::ClassBuilder;
using zentari::platform::runtime::Object;
using zentari::platform::runtime::Selector;

Class* ZTCommand::commandClass()
{
    static Class* const cls =
        ClassBuilder(kClassName, zentari::platform::runtime::rootClass())
            .instancesOf<ZTCommand>()
            .property("complete", "T@?,C,N,V_complete")
            .property("fail", "T@?,C,N,V_fail")
            .classMethod("category", [](Object*) -> std::string { return "Other"; })
            .classMethod("name",
                         [](Object* self) -> std::string {
                             auto* receiver = dynamic_cast<Class*>(self);
                             return receiver ? receiver->name() : std::string();
                         })
            .classMethod("identifier",
                         [](Object* self) -> std::string {
                             return zentari::platform::format("%@.%@",
                                                     zentari::platform::runtime::msgSend<std::string>(self, Selector::named("category")),
                                                     zentari::platform::runtime::msgSend<std::string>(self, Selector::named("name")));
                         })
            .registerClass();
    return cls;
}

std::string ZTCommand::category(Class* commandClass)
{
    return zentari::platform::runtime::msgSend<std::string>(commandClass, Selector::named("category"));
}

std::string ZTCommand::name(Class* commandClass)
{
    return zentari::platform::runtime::msgSend<std::string>(commandClass, Selector::named("name"));
}

std::string ZTCommand::identifier(Class* commandClass)
{
    return zentari::platform::runtime::msgSend<std::string>(commandClass, Selector::named("identifier"));
}

void ZTCommand::setComplete(Completion complete)
{
    if (complete)
        complete_ = std::move(complete);
    else
        complete_ = [](const zentari::platform::Value&) {};
}

void ZTCommand::setFail(Failure fail)
{
    if (fail)
        fail_ = std::move(fail);
    else
        fail_ = [] {};
}
