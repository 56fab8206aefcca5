#include "Monitors/Commands/ZTCommandSubscription.h"

#include <optional>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/ObjectMapping/ZTDateTransformer.h"
#include "platform/standins/runtime/KeyValueCoding.h"
#include "platform/standins/runtime/MessageSend.h"

using zentari::platform::Value;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Selector;

namespace {

// The value an argument of that type takes, or nullopt when the value is of another kind. Text
// that is no date in the commands' format gives no date, as does a value that is no text.
std::optional<Value> argumentValue(const std::string& type, const Value& value)
{
    if (type == "date")
        return ZTDateTransformer(kZTCommandsDateFormat).reverseTransformedValue(value);
    if (type == "boolean") {
        if (value.isBool())
            return value;
        if (auto number = value.int64(); number && value.isInteger() && (*number == 0 || *number == 1))
            return Value(*number == 1);
        return std::nullopt;
    }
    if (value.isNil())
        return Value();
    if ((type == "string" && value.isString()) || (type == "number" && value.isNumber()))
        return value;
    return std::nullopt;
}

}  // namespace

ZTCommandSubscription::ZTCommandSubscription(zentari::platform::runtime::Class* commandClass, ZTCommandCallback callback)
    : commandClass_(commandClass),
      commandInfo_(std::make_shared<const ZTCommandInfo>(commandClass)),
      callback_(std::move(callback))
{
}

void ZTCommandSubscription::performWithArguments(const std::vector<ZTCommandArgument>& arguments,
                                                 ZTCommand::Completion completion, ZTCommand::Failure failure) const
{
    Id allocated = zentari::platform::runtime::msgSend<Id>(commandClass_, Selector::named("alloc"));
    auto command = std::dynamic_pointer_cast<ZTCommand>(zentari::platform::runtime::msgSend<Id>(allocated, Selector::named("init")));
    if (!command || !callback_) {
        if (failure)
            failure();
        return;
    }
    command->setComplete(std::move(completion));
    command->setFail(std::move(failure));
    for (const auto& argument : arguments) {
        if (!setArgument(*command, argument)) {
            command->fail()();
            return;
        }
    }
    callback_(command);
}

bool ZTCommandSubscription::setArgument(ZTCommand& command, const ZTCommandArgument& argument) const
{
    const ZTCommandArgumentInfo* info = commandInfo_->argumentNamed(argument.name());
    if (!info || !zentari::platform::runtime::respondsToSelector(&command, Selector::named(argument.name()))) {
        ZT_LOG(ZTLogLevel::Debug, "COMMANDS-MONITOR", "Skipping argument '%@' that command '%@' does not declare", argument.name(),
               commandClass_->name());
        return true;
    }
    std::optional<Value> value = argumentValue(info->type(), argument.value());
    if (value && zentari::platform::runtime::setValueForKey(&command, argument.name(), *value))
        return true;
    ZT_LOG(ZTLogLevel::Debug, "COMMANDS-MONITOR", "Argument '%@' of command '%@' is not a %@", argument.name(), commandClass_->name(),
           info->type());
    return false;
}
