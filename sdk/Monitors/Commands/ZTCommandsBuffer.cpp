#include "Monitors/Commands/ZTCommandsBuffer.h"

const std::shared_ptr<ZTCommandsBuffer>& ZTCommandsBuffer::defaultBuffer()
{
    static const std::shared_ptr<ZTCommandsBuffer> buffer = std::make_shared<ZTCommandsBuffer>();
    return buffer;
}

void ZTCommandsBuffer::addCommand(const platform::runtime::Class* commandClass, ZTCommandCallback callback)
{
    if (!commandClass)
        return;
    std::lock_guard lock(mutex_);
    if (callback)
        commands_[commandClass->name()] = std::move(callback);
    else
        commands_.erase(commandClass->name());
    if (callback_)
        handOverLocked();
}

void ZTCommandsBuffer::setCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
    if (callback_ && !commands_.empty())
        handOverLocked();
}

void ZTCommandsBuffer::clean()
{
    std::lock_guard lock(mutex_);
    commands_.clear();
}

ZTCommandsBuffer::Commands ZTCommandsBuffer::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

void ZTCommandsBuffer::handOverLocked()
{
    Commands handed;
    handed.swap(commands_);
    Callback callback = callback_;
    callback(handed);
}
