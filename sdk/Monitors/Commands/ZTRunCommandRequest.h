#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/RequestHandling/ZTRequest.h"
#include "Monitors/Commands/ZTCommandArgument.h"

// "commands.execute": run the command of that category and name with these arguments.
class ZTRunCommandRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("commands.execute"); }

    // "arguments" that is not a map reads as none; entries under keys that are not text are dropped.
    explicit ZTRunCommandRequest(const ZTPacket& packet);

    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& category() const { return category_; }
    // Read and kept; nothing depends on it.
    bool isTyped() const { return isTyped_; }
    const std::vector<ZTCommandArgument>& arguments() const { return arguments_; }

private:
    std::optional<std::string> name_;
    std::optional<std::string> category_;
    bool isTyped_ = false;
    std::vector<ZTCommandArgument> arguments_;
};
