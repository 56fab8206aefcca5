#pragma once

#include <memory>
#include <vector>

#include "Core/ObjectMapping/ZTModel.h"
#include "Monitors/Commands/ZTCommandInfo.h"

// The answer to the list request: {"commands": [command infos]}.
class ZTCommandsList final : public ZTModel<ZTCommandsList, "ZTCommandsList"> {
public:
    using Commands = std::vector<std::shared_ptr<const ZTCommandInfo>>;

    ZTCommandsList() = default;
    explicit ZTCommandsList(Commands commands) : commands_(std::move(commands)) {}

    static ZTEKObjectMapping objectMapping();

    const Commands& commands() const { return commands_; }

private:
    Commands commands_;
};
