#include <gtest/gtest.h>

#include "platform/text/Base64.h"

using zentari::platform::Base64;
using zentari::platform::Bytes;

namespace {

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

}  // namespace

TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::encode(bytesOf(c.plain)), c.encoded);
        EXPECT_EQ(Base64::decode(c.encoded), bytesOf(c.plain)) << c.encoded;
    }
}

TEST(Base64, RoundTripsEveryByteValueWithTheWholeAlphabet)
{
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<uint8_t>(i));
    std::string encoded = Base64::encode(all);
    EXPECT_NE(encoded.find('+'), std::string::npos);
    EXPECT_NE(encoded.find('/'), std::string::npos);
    EXPECT_EQ(Base64::decode(encoded), all);
}

TEST(Base64, RefusesBadCharactersAndBadPadding)
{
    const char* refused[] = {
        "YQ",         // padding missing
        "YQ=",        // padding short
        "Y===",       // three padding characters
        "====",       // padding only
        "=YQ=",       // padding first
        "YQ=a",       // padding inside the last group
        "YQ==YQ==",   // padding inside the text
        "Y Q==",      // a space
        "YQ==\n",     // a line break
        "Zm9v\r\nYg==",
        "Zm9v!A==",   // outside the alphabet
        "Zm9v-_==",   // the URL-safe alphabet
        "\xff\xfe\xfd\xfc",
    };
    for (const char* text : refused)
        EXPECT_FALSE(Base64::decode(text)) << text;
    EXPECT_FALSE(Base64::decode(std::string("Zm9v\0AAA", 8)));
}
