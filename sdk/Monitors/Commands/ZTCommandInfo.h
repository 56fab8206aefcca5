#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/Commands/ZTCommandArgumentInfo.h"
#include "platform/standins/runtime/Class.h"

// A command as the service sees it: {"category", "name", "arguments": [...]}; also the
// "command-added" event that announces it.
class ZTCommandInfo final : public ZTModel<ZTCommandInfo, "ZTCommandInfo">, public ZTPayloadInfoProtocol {
public:
    using Arguments = std::vector<std::shared_ptr<ZTCommandArgumentInfo>>;

    ZTCommandInfo() = default;
    // Asks the class for its category and name and reads its arguments.
    explicit ZTCommandInfo(zentari::platform::runtime::Class* commandClass);

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "command-added"; }

    // The properties the class declares itself whose type maps to an argument type, in declaration
    // order; none for a nil class.
    static Arguments argumentsFor(const zentari::platform::runtime::Class* commandClass);
    // The argument type of a property's attribute type ("NSString", "B", "id", "@?"...), if any.
    static std::optional<std::string> argumentType(const std::string& attributeType);
    // The type of a property's type attribute: the class name for `@"Class"`, "id" for a bare "@",
    // else the encoding.
    static std::string attributeType(const std::string& typeAttribute);

    const std::string& category() const { return category_; }
    const std::string& name() const { return name_; }
    const Arguments& arguments() const { return arguments_; }
    // The first argument of that name, or nullptr.
    const ZTCommandArgumentInfo* argumentNamed(const std::string& name) const;

private:
    std::string category_;
    std::string name_;
    Arguments arguments_;
};
