// A host built against the installed package that calls the stand-ins the way an application does,
// so that their monitors can see it: a defaults suite, the notification center, a location manager
// fed by the host, and the keychain. Exits 0 when every call did its work.

#include <cstdio>
#include <memory>
#include <string>

#include <zentari/Zentari.h>

namespace {

using zentari::platform::Map;
using zentari::platform::Value;

int failures = 0;

void check(bool held, const char* what)
{
    if (!held) {
        std::fprintf(stderr, "standins host: %s\n", what);
        ++failures;
    }
}

void writesAndReadsADefault()
{
    auto defaults = zentari::platform::UserDefaultsObject::suiteNamed("com.example.package-host");
    check(defaults && defaults->setObject(Value(std::string("blue")), Value(std::string("color"))), "a default was refused");
    check(defaults && defaults->objectForKey(Value(std::string("color"))) == Value(std::string("blue")), "a default did not read back");
    check(defaults && defaults->synchronize(), "a defaults suite was not written");
}

void postsToAnObserver()
{
    auto center = zentari::platform::NotificationCenter::defaultCenter();
    int received = 0;
    auto token = center->addObserverForName(std::string("host.ready"), nullptr, nullptr,
                                            [&received](const std::shared_ptr<zentari::platform::Notification>&) { ++received; });
    center->postNotificationName("host.ready", nullptr);
    center->removeObserver(token);
    center->postNotificationName("host.ready", nullptr);
    check(received == 1, "the observer did not get exactly the one post made while it was registered");
}

void feedsALocation()
{
    zentari::platform::Location position;
    position.coordinate = {52.52, 13.405};
    position.horizontalAccuracy = 5;
    auto manager = zentari::platform::LocationManager::create();
    manager->deliverLocations({position});
    check(manager->location() == position, "the manager does not hold the position the host delivered");
}

void keepsAKeychainItem()
{
    namespace keychain = zentari::platform::keychain;
    Map item{{keychain::kSecClass, Value(std::string(keychain::kSecClassGenericPassword))},
             {keychain::kSecAttrService, Value(std::string("package-host"))},
             {keychain::kSecAttrAccount, Value(std::string("user"))}};
    check(keychain::SecItemAdd(item) == keychain::errSecSuccess, "the keychain refused an item");
    Value found;
    check(keychain::SecItemCopyMatching(item, &found) == keychain::errSecSuccess, "the keychain did not find its item");
}

}  // namespace

int main()
{
    writesAndReadsADefault();
    postsToAnObserver();
    feedsALocation();
    keepsAKeychainItem();
    return failures == 0 ? 0 : 1;
}
