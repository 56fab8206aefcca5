// A host application built against the installed SDK, as the README shows it: it starts the SDK
// against the service named on the command line, registers a command, sends a custom event, and
// runs until its standard input ends.
//
//     zentari-host <endpoint>        the API key comes from ZENTARI_API_KEY

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <zentari/Zentari.h>

// A command the service can run inside the host: its arguments are its members.
class GreetCommand : public ZTCommand {
public:
    std::optional<std::string> name;
    bool loud = false;
};

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <endpoint>\n", argv[0]);
        return 2;
    }
    const char* key = std::getenv("ZENTARI_API_KEY");
    std::string apiKey = key && *key ? key : "demo-api-key-0000";

    ZentariConfig config = ZentariConfig::configWithAPIKey(
        apiKey, std::set<std::string>{ZT_ENVIRONMENT_MONITOR, ZT_COMMANDS_MONITOR, ZT_CUSTOMEVENTS_MONITOR});
    config.storedEndpoint = zentari::platform::Url::parse(argv[1]);
    config.startCallback = [](const zentari::platform::Url& sessionURL) {
        std::printf("zentari-host %s: session open at %s\n", ZENTARI_VERSION_STRING, sessionURL.absoluteString().c_str());
        std::fflush(stdout);
    };
    Zentari::runWithConfig(config);

    zentari::platform::runtime::Class* greet = zentari::platform::runtime::ClassBuilder("GreetCommand", ZTCommand::commandClass())
                                          .instancesOf<GreetCommand>()
                                          .property("name", &GreetCommand::name)
                                          .property("loud", &GreetCommand::loud)
                                          .registerClass();
    Zentari::addCommand(greet, [](const std::shared_ptr<ZTCommand>& command) {
        auto* greeting = static_cast<GreetCommand*>(command.get());
        std::string text = "Hello, " + greeting->name.value_or("world") + (greeting->loud ? "!" : ".");
        command->complete()(zentari::platform::Value(text));
    });

    Zentari::sendCustomEventWith(ZTCustomEventPayload{"host-started", "lifecycle", zentari::platform::Value(1)});

    while (std::getchar() != EOF) {
    }

    Zentari::stop();
    std::printf("zentari-host: stopped\n");
    return 0;
}
