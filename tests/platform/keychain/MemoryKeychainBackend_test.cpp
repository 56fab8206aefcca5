#include <gtest/gtest.h>

#include "platform/standins/keychain/KeychainKeys.h"
#include "platform/standins/keychain/MemoryKeychainBackend.h"
#include "platform/standins/keychain/SecItem.h"

using namespace zentari::platform::keychain;
using zentari::platform::Array;
using zentari::platform::Bytes;
using zentari::platform::Map;
using zentari::platform::Value;

namespace {

Map internet(const char* server, const char* account, const char* password = "pw")
{
    return Map{{kSecClass, kSecClassInternetPassword},
               {kSecAttrServer, server},
               {kSecAttrAccount, account},
               {kSecValueData, Bytes(password, password + std::char_traits<char>::length(password))}};
}

Map byServer(const char* server)
{
    return Map{{kSecClass, kSecClassInternetPassword}, {kSecAttrServer, server}};
}

Map allOf(Map query)
{
    query.set(Value(kSecMatchLimit), Value(kSecMatchLimitAll));
    query.set(Value(kSecReturnAttributes), Value(true));
    return query;
}

std::vector<std::string> accounts(const Value& found)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < found.count(); ++i)
        names.push_back(found.at(i)[kSecAttrAccount].description());
    return names;
}

}  // namespace

TEST(MemoryKeychainBackend, IdentifiesInternetPasswordsByServerAndAccount)
{
    MemoryKeychainBackend keychain;
    EXPECT_EQ(keychain.add(internet("a.org", "ann")), errSecSuccess);
    EXPECT_EQ(keychain.add(internet("a.org", "bob")), errSecSuccess);
    EXPECT_EQ(keychain.add(internet("a.org", "ann", "other")), errSecDuplicateItem);
    EXPECT_EQ(keychain.add(internet("b.org", "ann")), errSecSuccess);
    EXPECT_EQ(keychain.add(Map{{kSecClass, kSecClassGenericPassword}, {kSecAttrAccount, "ann"}}), errSecSuccess);

    Value found;
    ASSERT_EQ(keychain.copyMatching(allOf(byServer("a.org")), &found), errSecSuccess);
    EXPECT_EQ(accounts(found), (std::vector<std::string>{"ann", "bob"})) << "in the order they were added";
    EXPECT_FALSE(found.at(0).map()->contains(Value(kSecValueData))) << "attributes only";

    // The first match, with its data only, or with attributes and data.
    ASSERT_EQ(keychain.copyMatching(
                  Map{{kSecClass, kSecClassInternetPassword}, {kSecAttrServer, "a.org"}, {kSecReturnData, true}}, &found),
              errSecSuccess);
    EXPECT_EQ(found, Value(Bytes{'p', 'w'}));
    ASSERT_EQ(keychain.copyMatching(Map{{kSecClass, kSecClassInternetPassword},
                                        {kSecAttrServer, "b.org"},
                                        {kSecReturnAttributes, true},
                                        {kSecReturnData, true}},
                                    &found),
              errSecSuccess);
    EXPECT_EQ(found[kSecAttrAccount], Value("ann"));
    EXPECT_EQ(found[kSecValueData], Value(Bytes{'p', 'w'}));
    EXPECT_TRUE(found[kSecAttrCreationDate].isDate());
}

TEST(MemoryKeychainBackend, UpdatesAndDeletesEveryMatchButNeverMergesTwoItems)
{
    MemoryKeychainBackend keychain;
    ASSERT_EQ(keychain.add(internet("a.org", "ann")), errSecSuccess);
    ASSERT_EQ(keychain.add(internet("a.org", "bob")), errSecSuccess);
    EXPECT_EQ(keychain.update(byServer("a.org"), Map{{kSecAttrAccount, "cy"}}), errSecDuplicateItem);
    Value found;
    ASSERT_EQ(keychain.copyMatching(allOf(byServer("a.org")), &found), errSecSuccess);
    EXPECT_EQ(accounts(found), (std::vector<std::string>{"ann", "bob"})) << "unchanged";

    EXPECT_EQ(keychain.update(byServer("a.org"), Map{{kSecValueData, Bytes{'n'}}}), errSecSuccess);
    EXPECT_EQ(keychain.update(byServer("none.org"), Map{{kSecValueData, Bytes{'n'}}}), errSecItemNotFound);
    EXPECT_EQ(keychain.remove(byServer("a.org")), errSecSuccess);
    EXPECT_EQ(keychain.copyMatching(allOf(byServer("a.org")), &found), errSecItemNotFound);
    EXPECT_EQ(keychain.remove(byServer("a.org")), errSecItemNotFound);
}

TEST(MemoryKeychainBackend, RefusesMalformedQueriesAndHoldsNoCertificatesKeysOrIdentities)
{
    MemoryKeychainBackend keychain;
    Value found;
    EXPECT_EQ(keychain.add(Map{{kSecAttrServer, "a.org"}}), errSecParam);
    EXPECT_EQ(keychain.add(Map{{kSecClass, "nope"}}), errSecParam);
    EXPECT_EQ(keychain.add(Map{{kSecClass, kSecClassInternetPassword}, {kSecAttrServer, 5}}), errSecParam);
    EXPECT_EQ(keychain.add(Map{{kSecClass, kSecClassInternetPassword}, {kSecValueData, "text, not data"}}), errSecParam);
    EXPECT_EQ(keychain.add(Map{{kSecClass, kSecClassCertificate}}), errSecUnimplemented);
    EXPECT_EQ(keychain.update(byServer("a.org"), Map{{kSecClass, kSecClassGenericPassword}}), errSecParam);
    EXPECT_EQ(keychain.copyMatching(Map{}, &found), errSecParam);
    for (const char* itemClass : {kSecClassCertificate, kSecClassKey, kSecClassIdentity})
        EXPECT_EQ(keychain.copyMatching(allOf(Map{{kSecClass, itemClass}}), &found), errSecItemNotFound) << itemClass;
}

TEST(SecItem, CallsTheInstalledBackendAndKnowsTheTextsOfItsStatuses)
{
    auto mine = std::make_shared<MemoryKeychainBackend>();
    auto previous = setKeychainBackend(mine);
    EXPECT_EQ(SecItemAdd(internet("a.org", "ann")), errSecSuccess);
    Value found("stale");
    EXPECT_EQ(SecItemCopyMatching(allOf(byServer("b.org")), &found), errSecItemNotFound);
    EXPECT_TRUE(found.isAbsent()) << "no result on failure";
    EXPECT_EQ(mine->copyMatching(allOf(byServer("a.org")), &found), errSecSuccess);
    setKeychainBackend(previous);
    EXPECT_EQ(SecItemDelete(byServer("a.org")), errSecItemNotFound) << "the item was in the replaced backend";

    EXPECT_EQ(SecCopyErrorMessageString(errSecItemNotFound), "The specified item could not be found in the keychain.");
    EXPECT_EQ(SecCopyErrorMessageString(errSecSuccess), "No error.");
    EXPECT_EQ(SecCopyErrorMessageString(-12345), std::nullopt);
}
