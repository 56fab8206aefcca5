#pragma once

#include <memory>
#include <vector>

#include "Monitors/Commands/ZTCommand.h"
#include "Monitors/Commands/ZTCommandArgument.h"
#include "Monitors/Commands/ZTCommandInfo.h"

// One registered command: its class, what the service is told of it, and the host's callback.
class ZTCommandSubscription {
public:
    ZTCommandSubscription(zentari::platform::runtime::Class* commandClass, ZTCommandCallback callback);

    zentari::platform::runtime::Class* commandClass() const { return commandClass_; }
    const std::shared_ptr<const ZTCommandInfo>& commandInfo() const { return commandInfo_; }
    const ZTCommandCallback& callback() const { return callback_; }

    // Makes a new instance whose complete and fail are the given blocks, fills in the arguments it
    // declares and hands it to the host's callback on this thread. An argument the command does not
    // declare is skipped. A value of the wrong kind for its argument, or one the instance does not
    // take, fails the run before the host sees it, as does an instance that is no ZTCommand.
    void performWithArguments(const std::vector<ZTCommandArgument>& arguments, ZTCommand::Completion completion,
                              ZTCommand::Failure failure) const;

private:
    bool setArgument(ZTCommand& command, const ZTCommandArgument& argument) const;

    zentari::platform::runtime::Class* commandClass_;
    std::shared_ptr<const ZTCommandInfo> commandInfo_;
    ZTCommandCallback callback_;
};
