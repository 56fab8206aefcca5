#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/text/PercentEncoding.h"
#include "platform/values/Url.h"
#include "tests/support/HostLocale.h"

using zentari::platform::PercentEncoding;
using zentari::platform::Url;

namespace {

// The encoded forms must not change with the host's locale; each case runs in the "C" locale and
// again in a German single-byte one, where the C library counts 0xE9 ("é" in ISO-8859-1) as a letter.
void expectEncodings(const std::string& locale)
{
    SCOPED_TRACE(locale);
    struct Case {
        std::string text, alsoKept, encoded;
    } cases[] = {
        {"caf\xC3\xA9 x", "", "caf%C3%A9%20x"},
        {"caf\xE9 x", "", "caf%E9%20x"},
        {"tok/with space?", "", "tok%2Fwith%20space%3F"},
        {"AZaz09-._~", "", "AZaz09-._~"},
        {"/a b/!$&'()*+,;=:@%#?", std::string(PercentEncoding::kPathDelimiters), "/a%20b/!$&'()*+,;=:@%25%23%3F"},
        {std::string("\x00\x7f\xff", 3), "", "%00%7F%FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncoding::encode(c.text, c.alsoKept), c.encoded) << c.text;
        EXPECT_EQ(PercentEncoding::decode(c.encoded), c.text) << c.encoded;
    }
    EXPECT_EQ(PercentEncoding::decode("%e9%E9%4g%%2"), "\xE9\xE9%4g%%2");

    Url file = Url::fileUrl("/tmp/caf\xE9 x");
    EXPECT_EQ(file.absoluteString(), "file:///tmp/caf%E9%20x");
    EXPECT_EQ(file.path(), "/tmp/caf\xE9 x");
    EXPECT_EQ(Url::fileUrl("/tmp").appendingPathComponent("\xC3\xA9t\xC3\xA9 1").absoluteString(),
              "file:///tmp/%C3%A9t%C3%A9%201");
    // A scheme is ASCII whatever the locale: "é" is no letter of it.
    EXPECT_FALSE(Url::parse("\xE9http://host"));
    EXPECT_FALSE(Url::parse("h\xE9://host"));
    EXPECT_EQ(Url::parse("HTTPS://host")->scheme(), "https");
}

}  // namespace

TEST(PercentEncoding, EncodesTheSameUnderAnyLocaleTheHostSets)
{
    expectEncodings("C");
    zt::test::HostLocale german("de_DE.ISO-8859-1");
    ASSERT_TRUE(german.isSet()) << german.why();
    // The locale is in force: the C library's classes have changed.
    ASSERT_TRUE(std::isalnum(0xE9));
    expectEncodings("de_DE.ISO-8859-1");
}
