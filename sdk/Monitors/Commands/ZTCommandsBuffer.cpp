#include "Monitors/Commands/ZTCommandsBuffer.h"

const std::shared_ptr<ZTCommandsBuffer>& ZTCommandsBuffer::defaultBuffer()
{
    static const std::shared_ptr<ZTCommandsBuffer> buffer = std::make_shared<ZTCommandsBuffer>();
    return buffer;
}

void ZTCommandsBuffer::addCommand(const zentari::platform::runtime::Class* commandClass, ZTCommandCallback callback)
{
    if (!commandClass)
        return;
    std::lock_guard lock(mutex_);
    if (!callback) {
        commands_.erase(commandClass->name());
        return;
    }
    commands_[commandClass->name()] = callback;
    if (callback_) {
        Callback handOver = callback_;
        handOver(Commands{{commandClass->name(), std::move(callback)}});
    }
}

void ZTCommandsBuffer::setCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
    if (!callback_ || commands_.empty())
        return;
    Callback handOver = callback_;
    handOver(commands_);
}

ZTCommandsBuffer::Commands ZTCommandsBuffer::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}
