// A host that exports functions of the same names as functions inside the SDK's libraries, as a
// host linked with -rdynamic does: the libraries' calls among their own functions must stay theirs.
// Exits 0 when they do.

#include <cstdio>

#include <zentari/Zentari.h>

int hostTraceCalls = 0;

// The SDK's SQLite profile callback has this name.
int trace_callback(unsigned, void*, void*, void*)
{
    ++hostTraceCalls;
    return 0;
}

// Url::scheme() in the platform library splits the text through this function.
platform::Url::Parts platform::Url::split() const
{
    return {"host", "", "", ""};
}

int main()
{
    auto url = platform::Url::parse("https://example.invalid/path");
    if (!url) {
        std::printf("the URL did not parse\n");
        return 1;
    }
    std::string scheme = url->scheme();
    std::printf("scheme: %s\n", scheme.c_str());
    return scheme == "https" && hostTraceCalls == 0 ? 0 : 1;
}
