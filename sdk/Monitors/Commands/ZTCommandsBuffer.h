#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Monitors/Commands/ZTCommand.h"

// Where the host's commands wait, by class name, until a commands monitor takes them. Once a
// callback is set, it gets what is held and every later command, and the buffer keeps nothing.
class ZTCommandsBuffer {
public:
    using Commands = std::map<std::string, ZTCommandCallback>;
    using Callback = std::function<void(const Commands& commands)>;

    // The one process-wide buffer.
    static const std::shared_ptr<ZTCommandsBuffer>& defaultBuffer();

    // Keeps the callback under the class's name, replacing an earlier one (an empty callback
    // withdraws the entry instead), then hands everything to the callback if one is set. A nil class
    // has no effect. The callback runs under the buffer's lock, which is re-entrant.
    void addCommand(const platform::runtime::Class* commandClass, ZTCommandCallback callback);
    // When the callback is set and commands are held, hands them to it at once.
    void setCallback(Callback callback);
    void clean();
    Commands commands() const;

private:
    void handOverLocked();

    mutable std::recursive_mutex mutex_;
    Commands commands_;
    Callback callback_;
};
