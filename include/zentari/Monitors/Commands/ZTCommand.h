#pragma once

#include <functional>
#include <memory>
#include <string>

#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Value.h"

class ZTCommand;

// What the host runs for a command: it gets a new instance with the arguments filled in and calls
// the instance's complete() or fail() when done, at once or later, on any thread. It is called on
// the commands monitor's own queue, one run after the other: a slow run delays only the commands
// after it, never the connection.
using ZTCommandCallback = std::function<void(const std::shared_ptr<ZTCommand>& command)>;

// Base of the host's commands. A command is a runtime class derived from commandClass() whose
// instances are C++ objects derived from ZTCommand. The properties the class declares itself are
// its arguments when their type is NSString, NSNumber, BOOL ("B") or NSDate; its category and name
// are the class methods "category" and "name", which the class may override:
//
//     class DeployCommand : public ZTCommand {
//     public:
//         std::optional<std::string> server;  // NSString
//         zentari::platform::Value count;              // NSNumber (absent for nil)
//         bool force = false;                 // BOOL
//         std::optional<zentari::platform::Date> when; // NSDate
//     };
//     ClassBuilder("DeployCommand", ZTCommand::commandClass())
//         .instancesOf<DeployCommand>()
//         .classMethod("category", [](Object*) -> std::string { return "Release"; })
//         .property("server", &DeployCommand::server)  // T@"NSString",C,N,V_server
//         .property("count", &DeployCommand::count)
//         .property("force", &DeployCommand::force)
//         .property("when", &DeployCommand::when)
//         .registerClass();
class ZTCommand : public zentari::platform::runtime::Object {
public:
    using Completion = std::function<void(const zentari::platform::Value& result)>;
    using Failure = std::function<void()>;

    static constexpr const char* kClassName = "ZTCommand";

    // The runtime class "ZTCommand", registered on first use; nullptr when that name was taken.
    static zentari::platform::runtime::Class* commandClass();

    // Sent to the class, so that its own class methods answer: "Other" and the class's name unless
    // overridden; the identifier is "<category>.<name>".
    static std::string category(zentari::platform::runtime::Class* commandClass);
    static std::string name(zentari::platform::runtime::Class* commandClass);
    static std::string identifier(zentari::platform::runtime::Class* commandClass);

    // Callable at any time: they do nothing until the monitor sets them on an instance it runs.
    const Completion& complete() const { return complete_; }
    const Failure& fail() const { return fail_; }
    void setComplete(Completion complete);
    void setFail(Failure fail);

private:
    Completion complete_ = [](const zentari::platform::Value&) {};
    Failure fail_ = [] {};
};
