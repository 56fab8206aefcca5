#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/Commands/ZTCommandSubscription.h"
#include "Monitors/Commands/ZTCommandsBuffer.h"
#include "Monitors/Commands/ZTKeychainService.h"
#include "Monitors/Commands/ZTListCommandsRequest.h"
#include "Monitors/Commands/ZTRunCommandRequest.h"

// Runs the host's commands for the service: announces each registered command ("command-added"),
// lists them, and runs one on request, answering with what the host passes to complete() or with
// an error when it calls fail(). The host's callback runs on the monitor's request queue, one run
// after the other; the list is answered on the queue that delivers requests. The host's commands are kept in the process-wide buffer, which hands
// them all to each monitor at its first start; the five keychain commands are registered at every
// start, before them.
class ZTCommandsMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTCommandsMonitor";
    static std::optional<std::string> monitorId();

    // What Zentari::addCommand does, from any thread: into the process-wide buffer.
    static void addCommand(zentari::platform::runtime::Class* commandClass, ZTCommandCallback callback);

    // With the process-wide buffer.
    void initWithArguments(const zentari::platform::Array& arguments) override;
    void initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTCommandsBuffer> commandsBuffer);

    // Registers the keychain commands; the first start also takes the buffer's commands, and from
    // then on each new one at once, also while the monitor is stopped.
    void start() override;

    // Registers a command under its identifier, replacing one of the same identifier, and announces
    // it; a class that is no command is logged and left out.
    void registerCommand(zentari::platform::runtime::Class* commandClass, ZTCommandCallback callback);
    void sendCommandAddEvent(const ZTCommandSubscription& subscription);
    void handleListCommandsRequest(const std::shared_ptr<ZTListCommandsRequest>& request);
    void handleRunCommandRequest(const std::shared_ptr<ZTRunCommandRequest>& request);

    const std::shared_ptr<ZTCommandsBuffer>& commandsBuffer() const { return commandsBuffer_; }
    const std::shared_ptr<ZTKeychainService>& keychain() const { return keychain_; }

private:
    void registerKeychainCommands();
    std::shared_ptr<const ZTCommandSubscription> subscriptionFor(const std::string& identifier) const;
    std::vector<std::shared_ptr<const ZTCommandInfo>> commandInfos() const;

    std::shared_ptr<ZTCommandsBuffer> commandsBuffer_;
    // Written on registering threads, read on the request queue; never held while host code runs.
    mutable std::mutex commandsMutex_;
    std::map<std::string, std::shared_ptr<const ZTCommandSubscription>> commands_;
    std::shared_ptr<ZTKeychainService> keychain_;
    std::once_flag takesBufferedCommands_;
};
