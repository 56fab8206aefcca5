#include "Monitors/Commands/ZTCommand.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/MessageSend.h"
#include "platform/runtime/Runtime.h"
#include "platform/text/Format.h"

using platform::runtime::Class;
using platform::runtime::ClassBuilder;
using platform::runtime::Object;
using platform::runtime::Selector;

Class* ZTCommand::commandClass()
{
    static Class* const cls =
        ClassBuilder(kClassName, platform::runtime::rootClass())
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
                             return platform::format("%@.%@",
                                                     platform::runtime::msgSend<std::string>(self, Selector::named("category")),
                                                     platform::runtime::msgSend<std::string>(self, Selector::named("name")));
                         })
            .registerClass();
    return cls;
}

std::string ZTCommand::category(Class* commandClass)
{
    return platform::runtime::msgSend<std::string>(commandClass, Selector::named("category"));
}

std::string ZTCommand::name(Class* commandClass)
{
    return platform::runtime::msgSend<std::string>(commandClass, Selector::named("name"));
}

std::string ZTCommand::identifier(Class* commandClass)
{
    return platform::runtime::msgSend<std::string>(commandClass, Selector::named("identifier"));
}

void ZTCommand::setComplete(Completion complete)
{
    if (complete)
        complete_ = std::move(complete);
    else
        complete_ = [](const platform::Value&) {};
}

void ZTCommand::setFail(Failure fail)
{
    if (fail)
        fail_ = std::move(fail);
    else
        fail_ = [] {};
}
