#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Monitors/Commands/ZTCommandsMonitor.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TestRequests.h"

namespace zt::test {

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::ClassBuilder;
using zentari::platform::runtime::Object;

// A host command with one property of every kind the monitor knows, and some it does not.
class DeployCommand : public ZTCommand {
public:
    std::optional<std::string> server;
    Value count;
    bool force = false;
    std::optional<zentari::platform::Date> when;
    signed char legacyFlag = 0;
    std::optional<std::string> note;
};

inline Class* deployCommandClass()
{
    static Class* cls = ClassBuilder("CommandsTestDeploy", ZTCommand::commandClass())
                            .instancesOf<DeployCommand>()
                            .property("server", "T@\"NSString\",C,N,V_server", &DeployCommand::server)
                            .property("count", "T@\"NSNumber\",&,N,V_count", &DeployCommand::count)
                            .property("force", "TB,N,V_force", &DeployCommand::force)
                            .property("handler", "T@?,C,N,V_handler")
                            .property("when", "T@\"NSDate\",&,N,V_when", &DeployCommand::when)
                            .property("legacyFlag", "Tc,N,V_legacyFlag", &DeployCommand::legacyFlag)
                            .property("note", "T@\"NSMutableString\",&,N,V_note", &DeployCommand::note)
                            .property("anything", "T@,&,N,V_anything")
                            .property("copying", "T@\"NSString<NSCopying>\",C,N")
                            .property("retries", "Tq,N,V_retries")
                            .registerClass();
    return cls;
}

// A subclass with its own category and name, an argument of its own and a read-only one.
class ReleaseCommand : public DeployCommand {
public:
    bool dryRun = false;
    std::optional<std::string> token;
};

inline Class* releaseCommandClass()
{
    static Class* cls = ClassBuilder("CommandsTestRelease", deployCommandClass())
                            .instancesOf<ReleaseCommand>()
                            .classMethod("category", [](Object*) -> std::string { return "Release"; })
                            .classMethod("name", [](Object*) -> std::string { return "Ship it"; })
                            .property("dryRun", "TB,N,V_dryRun", &ReleaseCommand::dryRun)
                            .property("token", "T@\"NSString\",R,N,V_token", &ReleaseCommand::token)
                            .registerClass();
    return cls;
}

// Another class under the release command's category and name.
inline Class* releaseTwinClass()
{
    static Class* cls = ClassBuilder("CommandsTestReleaseTwin", ZTCommand::commandClass())
                            .classMethod("category", [](Object*) -> std::string { return "Release"; })
                            .classMethod("name", [](Object*) -> std::string { return "Ship it"; })
                            .registerClass();
    return cls;
}

inline Class* notACommandClass()
{
    static Class* cls = ClassBuilder("CommandsTestNotACommand", zentari::platform::runtime::rootClass()).registerClass();
    return cls;
}

// The payload of a message as the service reads it.
inline Value decodedPayload(const ZTMessage& message)
{
    ZTSerializer serializer;
    ZTResult written = serializer.serialize(*message.payload(), message.payload()->classMapping());
    if (!written.success())
        return Value();
    return ZTMessagePackReader(*written.data()).readObject();
}

// Keeps every instance the host was handed.
struct RecordingHost {
    ZTCommandCallback callback()
    {
        return [this](const std::shared_ptr<ZTCommand>& command) {
            std::lock_guard lock(mutex);
            commands.push_back(command);
            if (onRun)
                onRun(command);
        };
    }
    std::shared_ptr<ZTCommand> last()
    {
        std::lock_guard lock(mutex);
        return commands.empty() ? nullptr : commands.back();
    }
    size_t runs()
    {
        std::lock_guard lock(mutex);
        return commands.size();
    }

    std::function<void(const std::shared_ptr<ZTCommand>&)> onRun;
    std::mutex mutex;
    std::vector<std::shared_ptr<ZTCommand>> commands;
};

// A commands monitor with its own buffer (or the given one), wired to recording senders and to a
// router, as the monitors controller wires a loaded monitor.
struct WiredMonitor {
    explicit WiredMonitor(std::shared_ptr<ZTCommandsBuffer> sharedBuffer = nullptr)
    {
        if (sharedBuffer)
            buffer = std::move(sharedBuffer);
        monitor->initWithArguments({}, buffer);
        monitor->setEventSender(eventSender);
        monitor->setResponseSender(responseSender);
        router->addRequestSubscriptions(monitor->requestSubscriptions());
    }

    // Routes a request as the gateway does: its class found by its name on the wire. A run is
    // waited for on the monitor's request queue, so the host's callback has run when this returns.
    void request(const std::string& name, const Value& data, int number = 7)
    {
        ZTPacket packet = testPacket(name, number, data, Array{3});
        const ZTRequestClass* requestClass = registry->requestClassByRequestName(packet.messageID);
        ASSERT_TRUE(requestClass) << name;
        router->routeRequest(requestClass->makeRequest(packet));
        if (name == "commands.execute")
            monitor->requestQueue()->sync([] {});
    }

    void execute(const std::string& category, const std::string& name, const Map& arguments, int number = 7)
    {
        request("commands.execute", Map{{"category", category}, {"name", name}, {"typed", true}, {"arguments", arguments}},
                number);
    }

    std::vector<std::shared_ptr<ZTMessage>> messagesNamed(const std::string& messageId)
    {
        std::lock_guard lock(gateway->mutex);
        std::vector<std::shared_ptr<ZTMessage>> found;
        for (const auto& message : gateway->messages)
            if (message->messageId() == messageId)
                found.push_back(message);
        return found;
    }

    // "<category>.<name>" of every announced command, in order.
    std::vector<std::string> announced()
    {
        std::vector<std::string> identifiers;
        for (const auto& message : messagesNamed("commands.command-added")) {
            Value payload = decodedPayload(*message);
            identifiers.push_back(payload["category"].description() + "." + payload["name"].description());
        }
        return identifiers;
    }

    // The last answer to an execute request.
    Value lastExecuteAnswer()
    {
        auto answers = messagesNamed("commands.execute.response");
        return answers.empty() ? Value() : decodedPayload(*answers.back());
    }

    std::shared_ptr<RecordingGateway> gateway = std::make_shared<RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTResponseSender> responseSender = std::make_shared<ZTResponseSender>(gateway);
    std::shared_ptr<ZTRequestRegistry> registry = std::make_shared<ZTRequestRegistry>();
    std::shared_ptr<ZTRequestRouter> router = std::make_shared<ZTRequestRouter>(registry);
    std::shared_ptr<ZTCommandsBuffer> buffer = std::make_shared<ZTCommandsBuffer>();
    std::shared_ptr<ZTCommandsMonitor> monitor = std::make_shared<ZTCommandsMonitor>();
};

}  // namespace zt::test
