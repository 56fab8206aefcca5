/*
 * Checks the operating system and app sections that ZTSentryContext builds from a host's facts,
 * and then the whole context it serializes. A test sets up a SentryTestHost with bundle info, an
 * optional API key and an endpoint kind, hands its sources() to a context, and compares the
 * generated dictionary after throughJson, so the expectations describe what survives JSON. The
 * last test replaces one source with a counting function to show that generated parts are kept.
 */
#include <sys/utsname.h>

#include <gtest/gtest.h>

#include "Core/Diagnostics/ZTSentryContext.h"
#include "tests/sdk/Core/Diagnostics/SentryJson.h"
#include "tests/sdk/Core/Diagnostics/SentryTestHost.h"

using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::keysOf;
using zt::test::throughJson;

namespace {

const Map kFullInfo{{"CFBundleIdentifier", "dev.example.host"},
                    {"CFBundleName", "Host"},
                    {"CFBundleVersion", "210"},
                    {"CFBundleShortVersionString", "2.1"}};

}  // namespace

TEST(ZTSentryContext, TheOsIsLinuxAtTheRunningKernelsVersion)
{
    zt::test::SentryTestHost host;
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    Value os = throughJson(ZTSentryContext(host.sources()).generatedOsContext());
    // The expected version goes through the same parser as the real one, so this test pins only
    // where the release comes from; the table in the next test pins the parsing. Dereferencing the
    // optional relies on the running kernel's release starting with a number.
    EXPECT_EQ(os, Value(Map{{"name", "Linux"}, {"version", *ZTSentryContext::osVersionFromRelease(names.release)}}));
}

TEST(ZTSentryContext, TheVersionIsThreeNumbersFromTheRelease)
{
    struct Case {
        const char* release;
        std::optional<std::string> version;
    } cases[] = {{"13.4.1", "13.4.1"},     {"6.1.0-18-amd64", "6.1.0"},   {"5.15", "5.15.0"},
                 {"6", "6.0.0"},           {"6.8-rc1", "6.8.0"},          {"4.19.0.1", "4.19.0"},
                 {"6.", "6.0.0"},          {"", std::nullopt},            {"unknown", std::nullopt},
                 {"-6.1.0", std::nullopt}, {"99999999999.1", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ZTSentryContext::osVersionFromRelease(c.release), c.version) << c.release;
}

TEST(ZTSentryContext, TheAppIsDescribedByTheKeysItsBundleHas)
{
    zt::test::SentryTestHost full(kFullInfo);
    // Without a key the "API Key" entry must be left out entirely, since the comparison below is
    // with the complete dictionary.
    full.apiKey = std::nullopt;
    EXPECT_EQ(throughJson(ZTSentryContext(full.sources()).generatedAppContext()),
              Value(Map{{"app_identifier", "dev.example.host"},
                        {"app_name", "Host"},
                        {"app_build", "210"},
                        {"app_version", "2.1"},
                        {"Endpoint", *ZTEndpointEnvironmentBaseURL(ZTEndpointEnvironmentProduction)}}));

    // CFBundleVersion is present here but is the number 210, not a string, so it yields no
    // app_build, just as the missing name yields no app_name. The host's default key remains,
    // hence "API Key" in the result.
    zt::test::SentryTestHost partial(Map{{"CFBundleIdentifier", "dev.example.host"}, {"CFBundleVersion", 210}});
    EXPECT_EQ(keysOf(throughJson(ZTSentryContext(partial.sources()).generatedAppContext())),
              (std::set<std::string>{"app_identifier", "API Key", "Endpoint"}));
}

TEST(ZTSentryContext, TheApiKeyShowsOnlyItsLastFourCharacters)
{
    // Up to eight characters the mask is a fixed "****" that does not give away the length. From
    // nine on, the last four characters show behind one star for each of the others: 9 characters
    // give 5 stars and "fghi", 40 give 36 stars and "4567". An empty key is still written, unlike
    // an absent one.
    struct Case {
        std::optional<std::string> key;
        std::optional<std::string> shown;
    } cases[] = {{std::nullopt, std::nullopt},
                 {"", "****"},
                 {"abc", "****"},
                 {"abcd", "****"},
                 {"abcdefgh", "****"},
                 {"abcdefghi", "*****fghi"},
                 {"0123456789abcdef0123456789abcdef01234567", std::string(36, '*') + "4567"}};
    zt::test::SentryTestHost host;
    for (const auto& c : cases) {
        host.apiKey = c.key;
        Value app = throughJson(ZTSentryContext(host.sources()).generatedAppContext());
        EXPECT_EQ(app["API Key"], Value(c.shown)) << c.key.value_or("(nil)");
    }
}

TEST(ZTSentryContext, TheEndpointIsNamedByItsKind)
{
    zt::test::SentryTestHost host;
    struct Case {
        uint64_t kind;
        std::optional<std::string> text;
    } cases[] = {{0, "Undefined"},
                 {1, ZTEndpointEnvironmentBaseURL(ZTEndpointEnvironmentStaging)},
                 {2, ZTEndpointEnvironmentBaseURL(ZTEndpointEnvironmentReleaseCandidate)},
                 {3, ZTEndpointEnvironmentBaseURL(ZTEndpointEnvironmentProduction)},
                 {4, "Custom"},
                 {5, std::nullopt}};
    for (const auto& c : cases) {
        // The cast lets the table reach 5, a value outside the kinds tested by name, for which no
        // Endpoint entry may be written.
        host.endpoint = static_cast<ZTEndpointEnvironment>(c.kind);
        Value app = throughJson(ZTSentryContext(host.sources()).generatedAppContext());
        EXPECT_EQ(app["Endpoint"], Value(c.text)) << c.kind;
    }
    // The three URLs are the service's own: each names its kind again.
    for (auto kind : {ZTEndpointEnvironmentStaging, ZTEndpointEnvironmentReleaseCandidate, ZTEndpointEnvironmentProduction})
        EXPECT_EQ(ZTEndpointEnvironmentFromURL(zentari::platform::Url::parse(*ZTEndpointEnvironmentBaseURL(kind))), kind);
}

TEST(ZTSentryContext, EachPartIsGeneratedOnceAndKept)
{
    zt::test::SentryTestHost host(kFullInfo);
    int keyReads = 0;
    auto sources = host.sources();
    sources.apiKey = [&] {
        ++keyReads;
        return std::optional<std::string>("zt-live-0123456789abcdef");
    };
    ZTSentryContext context(sources);
    Value first = throughJson(context.serialize());
    EXPECT_EQ(keysOf(first), (std::set<std::string>{"os", "app", "device"}));
    EXPECT_EQ(first["device"], Value(Map{}));
    EXPECT_EQ(first["app"]["API Key"], Value(std::string(20, '*') + "cdef"));
    // The second serialization must equal the first without asking for the key again; the counter
    // below would read 2 if the app part were generated anew.
    EXPECT_EQ(throughJson(context.serialize()), first);
    EXPECT_EQ(keyReads, 1);
}
