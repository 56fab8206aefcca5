// A host that exports functions of the same names as functions inside the SDK's libraries, as a
// host linked with -rdynamic does: the libraries' calls among their own functions must stay theirs,
// and a host's own namespace `platform` must meet nothing of the SDK's. Exits 0 when both hold.

#include <cstdio>
#include <optional>
#include <string>

#include <zentari/Zentari.h>

int hostTraceCalls = 0;
int hostUrlCalls = 0;

// The SDK's SQLite profile callback has this name.
int trace_callback(unsigned, void*, void*, void*)
{
    ++hostTraceCalls;
    return 0;
}

// Url::scheme() in the platform library splits the text through this function.
zentari::platform::Url::Parts zentari::platform::Url::split() const
{
    return {"host", "", "", ""};
}

// A host's own URL type in a namespace of its own called `platform`, with the members the SDK's URL
// type has: its symbols carry exactly the names the SDK's once had.
namespace platform {
class Url {
public:
    struct Parts {
        std::string scheme, authority, path, query;
    };
    static std::optional<Url> parse(const std::string& text);
    static Url fileUrl(const std::string& path);
    std::string scheme() const;
    std::string host() const;
    Parts split() const;
};
}  // namespace platform

std::optional<platform::Url> platform::Url::parse(const std::string&)
{
    ++hostUrlCalls;
    return std::nullopt;
}

platform::Url platform::Url::fileUrl(const std::string&)
{
    ++hostUrlCalls;
    return {};
}

std::string platform::Url::scheme() const
{
    ++hostUrlCalls;
    return "host";
}

std::string platform::Url::host() const
{
    ++hostUrlCalls;
    return "host";
}

platform::Url::Parts platform::Url::split() const
{
    ++hostUrlCalls;
    return {"host", "", "", ""};
}

int main()
{
    auto url = zentari::platform::Url::parse("https://example.invalid/path");
    if (!url) {
        std::printf("the URL did not parse\n");
        return 1;
    }
    std::string scheme = url->scheme();
    std::printf("scheme: %s\n", scheme.c_str());

    // libzentari parses its built-in endpoint through the platform library: a call between the two
    // libraries, which binding inside a library cannot keep, so only the names keep it.
    zentari::platform::Url endpoint = ZentariConfig::configWithAPIKey("interposing-host-key").endpoint();
    std::printf("endpoint: %s\n", endpoint.absoluteString().c_str());

    bool sdkCallsStayed = scheme == "https" && !endpoint.absoluteString().empty();
    return sdkCallsStayed && hostTraceCalls == 0 && hostUrlCalls == 0 ? 0 : 1;
}
