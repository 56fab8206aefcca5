#include <gtest/gtest.h>

#include <random>

#include "platform/standins/defaults/KeyedArchive.h"

using zentari::platform::Bytes;
using zentari::platform::Error;
using zentari::platform::KeyedArchive;
using zentari::platform::Url;
using zentari::platform::Value;

TEST(KeyedArchive, ReadsBackTheRootItWrote)
{
    Url url = *Url::parse("https://example.com/a?b=c");
    EXPECT_EQ(KeyedArchive::unarchivedRoot(KeyedArchive::archivedData(url)), Value(url));
    EXPECT_EQ(KeyedArchive::unarchivedRoot(KeyedArchive::archivedData(std::string("text"))), Value("text"));
    EXPECT_EQ(KeyedArchive::unarchivedRoot(KeyedArchive::archivedData(std::string())), Value(""));
}

TEST(KeyedArchive, ReportsForeignAndDamagedBytesAsTheCorruptArchiveError)
{
    const Bytes archive = KeyedArchive::archivedData(*Url::parse("file:///tmp/x"));
    auto withLength = [&](uint32_t length) {
        Bytes bytes = archive;
        for (int i = 0; i < 4; ++i)
            bytes[6 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
        return bytes;
    };
    auto changed = [&](size_t index, uint8_t byte) {
        Bytes bytes = archive;
        bytes[index] = byte;
        return bytes;
    };
    Bytes trailing = archive;
    trailing.push_back(0);
    Bytes schemeless = KeyedArchive::archivedData(std::string("no scheme"));
    schemeless[5] = 'U';
    const std::string plist = "bplist00\xd1\x01\x02";
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", Bytes(archive.begin(), archive.begin() + 10)},
        {"truncated", Bytes(archive.begin(), archive.end() - 1)},
        {"trailing byte", trailing},
        {"huge declared length", withLength(0xffffffff)},
        {"short declared length", withLength(1)},
        {"other magic", changed(0, 'X')},
        {"other version", changed(4, 2)},
        {"unknown root kind", changed(5, 'O')},
        {"URL root that is no URL", schemeless},
        {"foreign archive", Bytes(plist.begin(), plist.end())},
    };
    for (const auto& c : cases) {
        Error error;
        EXPECT_FALSE(KeyedArchive::unarchivedRoot(c.bytes, &error)) << c.name;
        EXPECT_EQ(error, Error(KeyedArchive::kErrorDomain, KeyedArchive::kCorruptArchiveCode)) << c.name;
        EXPECT_FALSE(error.localizedDescription().empty());
    }
}

TEST(KeyedArchive, SurvivesEveryPrefixAndRandomDamage)
{
    const Bytes archive = KeyedArchive::archivedData(*Url::parse("https://example.com/path"));
    for (size_t length = 0; length < archive.size(); ++length)
        EXPECT_FALSE(KeyedArchive::unarchivedRoot(Bytes(archive.begin(), archive.begin() + long(length)))) << length;

    std::mt19937 random(20261231);
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes = archive;
        bytes.resize(random() % (archive.size() + 8));
        for (int flips = 0; flips < 3 && !bytes.empty(); ++flips)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        auto root = KeyedArchive::unarchivedRoot(bytes);
        EXPECT_TRUE(!root || root->isUrl() || root->isString());
    }
}
