#include "Monitors/Commands/ZTCommandsMonitor.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/Commands/ZTCommandResult.h"
#include "Monitors/Commands/ZTCommandsConstants.h"
#include "Monitors/Commands/ZTCommandsList.h"
#include "Monitors/Commands/ZTCreateKeychainItemCommand.h"
#include "Monitors/Commands/ZTDeleteKeychainItemCommand.h"
#include "Monitors/Commands/ZTListKeychainItemsCommand.h"
#include "Monitors/Commands/ZTReadKeychainItemCommand.h"
#include "Monitors/Commands/ZTUpdateKeychainItemCommand.h"
#include "platform/standins/runtime/Runtime.h"

using zentari::platform::runtime::Class;

std::optional<std::string> ZTCommandsMonitor::monitorId()
{
    return ZT_COMMANDS_MONITOR;
}

void ZTCommandsMonitor::addCommand(Class* commandClass, ZTCommandCallback callback)
{
    ZTCommandsBuffer::defaultBuffer()->addCommand(commandClass, std::move(callback));
}

void ZTCommandsMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    initWithArguments(arguments, ZTCommandsBuffer::defaultBuffer());
}

void ZTCommandsMonitor::initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTCommandsBuffer> commandsBuffer)
{
    ZTMonitor::initWithArguments(arguments);
    commandsBuffer_ = std::move(commandsBuffer);
    keychain_ = std::make_shared<ZTKeychainService>();
    onRequest(&ZTCommandsMonitor::handleListCommandsRequest);
    // The host's callback may take as long as it likes; on the socket's queue it would hold up the
    // pings and every other request meanwhile.
    onRequestOnRequestQueue(&ZTCommandsMonitor::handleRunCommandRequest);
}

void ZTCommandsMonitor::start()
{
    ZTMonitor::start();
    registerKeychainCommands();
    // A restart does not announce the host's commands again: they are in the table already.
    std::call_once(takesBufferedCommands_, [this] {
        std::weak_ptr<ZTCommandsMonitor> weakSelf = std::static_pointer_cast<ZTCommandsMonitor>(shared_from_this());
        commandsBuffer_->setCallback([weakSelf](const ZTCommandsBuffer::Commands& commands) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            for (const auto& [className, callback] : commands)
                if (Class* commandClass = zentari::platform::runtime::lookUpClass(className))
                    self->registerCommand(commandClass, callback);
        });
    });
}

void ZTCommandsMonitor::registerKeychainCommands()
{
    registerCommand(ZTCreateKeychainItemCommand::commandClass(),
                    ZTCreateKeychainItemCommand::callbackWithKeychainService(keychain_));
    registerCommand(ZTReadKeychainItemCommand::commandClass(), ZTReadKeychainItemCommand::callbackWithKeychainService(keychain_));
    registerCommand(ZTUpdateKeychainItemCommand::commandClass(),
                    ZTUpdateKeychainItemCommand::callbackWithKeychainService(keychain_));
    registerCommand(ZTDeleteKeychainItemCommand::commandClass(),
                    ZTDeleteKeychainItemCommand::callbackWithKeychainService(keychain_));
    registerCommand(ZTListKeychainItemsCommand::commandClass(),
                    ZTListKeychainItemsCommand::callbackWithKeychainService(keychain_));
}

void ZTCommandsMonitor::registerCommand(Class* commandClass, ZTCommandCallback callback)
{
    Class* base = ZTCommand::commandClass();
    if (!commandClass || !base || !commandClass->isSubclassOf(base)) {
        std::string name = commandClass ? commandClass->name() : "(null)";
        ZT_LOG_EXTRA(
            ZTLogLevel::Error, "COMMANDS-MONITOR",
            (zentari::platform::Map{{"ERROR", zentari::platform::format("Command class should be inherited from 'ZTCommand', adding '%@' as a "
                                                      "command, will have no effect",
                                                      name)}}),
            "Invalid command class");
        return;
    }
    auto subscription = std::make_shared<const ZTCommandSubscription>(commandClass, std::move(callback));
    std::string identifier = ZTCommand::identifier(commandClass);
    {
        std::lock_guard lock(commandsMutex_);
        commands_[identifier] = subscription;
    }
    sendCommandAddEvent(*subscription);
}

void ZTCommandsMonitor::sendCommandAddEvent(const ZTCommandSubscription& subscription)
{
    if (auto sender = eventSender())
        sender->sendEventWithMonitorId(ZT_COMMANDS_MONITOR, subscription.commandInfo(), {});
}

void ZTCommandsMonitor::handleListCommandsRequest(const std::shared_ptr<ZTListCommandsRequest>& request)
{
    if (auto sender = responseSender())
        sender->respondWithObject(std::make_shared<ZTCommandsList>(commandInfos()), *request);
}

void ZTCommandsMonitor::handleRunCommandRequest(const std::shared_ptr<ZTRunCommandRequest>& request)
{
    std::weak_ptr<ZTResponseSender> weakSender = responseSender();
    auto subscription = request->category() && request->name()
                            ? subscriptionFor(zentari::platform::format("%@.%@", *request->category(), *request->name()))
                            : nullptr;
    if (!subscription) {
        if (auto sender = weakSender.lock())
            sender->respondWithError(zentari::platform::Error(ZTCommandsMonitorDomain, ZTCommandNotFoundError), *request);
        return;
    }
    subscription->performWithArguments(
        request->arguments(),
        [weakSender, request](const zentari::platform::Value& result) {
            if (auto sender = weakSender.lock())
                sender->respondWithObject(std::make_shared<ZTCommandResult>(result), *request);
        },
        [weakSender, request] {
            if (auto sender = weakSender.lock())
                sender->respondWithError(zentari::platform::Error(ZTCommandsMonitorDomain, ZTCommandFailedError), *request);
        });
}

std::shared_ptr<const ZTCommandSubscription> ZTCommandsMonitor::subscriptionFor(const std::string& identifier) const
{
    std::lock_guard lock(commandsMutex_);
    auto found = commands_.find(identifier);
    return found == commands_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<const ZTCommandInfo>> ZTCommandsMonitor::commandInfos() const
{
    std::lock_guard lock(commandsMutex_);
    std::vector<std::shared_ptr<const ZTCommandInfo>> infos;
    infos.reserve(commands_.size());
    for (const auto& [identifier, subscription] : commands_)
        infos.push_back(subscription->commandInfo());
    return infos;
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerCommandsMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTCommandsMonitor>()); });
}

}  // namespace
