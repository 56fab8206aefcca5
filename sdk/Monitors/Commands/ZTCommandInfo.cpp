#include "Monitors/Commands/ZTCommandInfo.h"

#include "Monitors/Commands/ZTCommand.h"
#include "Monitors/Commands/ZTCommandsConstants.h"

ZTCommandInfo::ZTCommandInfo(zentari::platform::runtime::Class* commandClass)
    : category_(ZTCommand::category(commandClass)), name_(ZTCommand::name(commandClass)), arguments_(argumentsFor(commandClass))
{
}

ZTEKObjectMapping ZTCommandInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map(kZTCommandCategoryKey, &Self::category_);
        mapping.map(kZTCommandNameKey, &Self::name_);
        mapping.hasMany(kZTCommandArgumentsKey, &Self::arguments_);
    });
}

ZTCommandInfo::Arguments ZTCommandInfo::argumentsFor(const zentari::platform::runtime::Class* commandClass)
{
    Arguments arguments;
    if (!commandClass)
        return arguments;
    for (const auto& property : commandClass->ownProperties()) {
        if (property.name().empty())
            continue;
        auto type = argumentType(attributeType(property.attributeValue("T").value_or("")));
        if (type)
            arguments.push_back(std::make_shared<ZTCommandArgumentInfo>(property.name(), *type));
    }
    return arguments;
}

std::optional<std::string> ZTCommandInfo::argumentType(const std::string& attributeType)
{
    if (attributeType == "B")
        return "boolean";
    if (attributeType == "NSString")
        return "string";
    if (attributeType == "NSNumber")
        return "number";
    if (attributeType == "NSDate")
        return "date";
    return std::nullopt;
}

std::string ZTCommandInfo::attributeType(const std::string& typeAttribute)
{
    if (typeAttribute == "@")
        return "id";
    if (typeAttribute.size() >= 3 && typeAttribute.starts_with("@\"") && typeAttribute.ends_with("\""))
        return typeAttribute.substr(2, typeAttribute.size() - 3);
    return typeAttribute;
}

const ZTCommandArgumentInfo* ZTCommandInfo::argumentNamed(const std::string& name) const
{
    for (const auto& argument : arguments_)
        if (argument->name() == name)
            return argument.get();
    return nullptr;
}
