#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Monitors/Commands/ZTCommand.h"

// The host's commands by class name, kept for the life of the process: a commands monitor made
// later (the host starts "commands" again, or runs with a new configuration) must offer the same
// commands as the one before it. Setting a callback hands it every command kept; a later command is
// handed on alone.
class ZTCommandsBuffer {
public:
    using Commands = std::map<std::string, ZTCommandCallback>;
    using Callback = std::function<void(const Commands& commands)>;

    // The one process-wide buffer.
    static const std::shared_ptr<ZTCommandsBuffer>& defaultBuffer();

    // Keeps the callback under the class's name, replacing an earlier one (an empty callback
    // withdraws the entry, for monitors made later), then hands that one command to the callback if
    // one is set. A nil class has no effect. The callback runs under the buffer's lock, which is
    // re-entrant.
    void addCommand(const zentari::platform::runtime::Class* commandClass, ZTCommandCallback callback);
    // When the callback is set and commands are kept, hands it all of them at once.
    void setCallback(Callback callback);
    Commands commands() const;

private:
    mutable std::recursive_mutex mutex_;
    Commands commands_;
    Callback callback_;
};
