#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfoProvider.h"
#include "Core/ObjectMapping/ZTEKSerializer.h"
#include "platform/system/PropertyList.h"
#include "platform/text/Json.h"
#include "tests/support/TempDir.h"

using zentari::platform::Map;
using zentari::platform::Value;

namespace {

struct ProviderFixture {
    zt::test::TempDir dir;

    ZTInstallationInfoProvider make(const Map& info, const std::string& machineId = "0123456789abcdef0123456789abcdef")
    {
        zentari::platform::PropertyList::writeFile(dir.file("Info.plist"), Value(info), 0600);
        std::ofstream(dir.file("machine-id")) << machineId << "\n";
        std::ofstream(dir.file("machine-info")) << "PRETTY_HOSTNAME=\"Ada's Workstation\"\n";
        std::ofstream(dir.file("os-release")) << "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
        return ZTInstallationInfoProvider(zentari::platform::Bundle(dir.path()),
                                          {dir.file("machine-info"), dir.file("os-release"), dir.file("machine-id")});
    }
};

}  // namespace

TEST(ZTInstallationInfoProvider, NamesMacOSVersionsAndNothingElse)
{
    struct Case {
        int major, minor;
        const char* name;
    } cases[] = {{10, 0, "Cheetah"}, {10, 15, "Catalina"}, {10, 16, "Unknown"}, {11, 7, "Big Sur"},
                 {12, 0, "Monterey"}, {13, 1, "Ventura"},  {14, 0, "Unknown"},  {6, 1, "Unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(ZTInstallationInfoProvider::osNameForVersion(c.major, c.minor), c.name) << c.major << "." << c.minor;
    ProviderFixture f;
    EXPECT_EQ(f.make({}).osName(), "Unknown");
}

TEST(ZTInstallationInfoProvider, ReadsTheInfoPlistWithUnknownForMissingKeys)
{
    ProviderFixture f;
    auto bare = f.make(Map{{"CFBundleIdentifier", "dev.example.host"}}).installationInfo();
    EXPECT_EQ(bare.appVersion, "Unknown");
    EXPECT_EQ(bare.buildNumber, "Unknown");
    EXPECT_EQ(bare.appName, "Unknown");
    EXPECT_EQ(bare.bundleId, "dev.example.host");
    EXPECT_FALSE(bare.base64Icon);
    EXPECT_FALSE(bare.iconPrerendered);

    auto full = f.make(Map{{"CFBundleShortVersionString", "2.1"},
                           {"CFBundleVersion", "210"},
                           {"CFBundleName", "Host"},
                           {"UIPrerenderedIcon", true},
                           {"CFBundleIcons", Map{{"CFBundlePrimaryIcon", Map{{"CFBundleIconFiles", zentari::platform::Array{"icon"}}}}}}})
                    .installationInfo();
    EXPECT_EQ(full.appVersion, "2.1");
    EXPECT_EQ(full.buildNumber, "210");
    EXPECT_EQ(full.appName, "Host");
    EXPECT_FALSE(full.bundleId);
    EXPECT_EQ(full.base64Icon, "");
    EXPECT_TRUE(full.iconPrerendered);
    EXPECT_EQ(f.make(Map{{"CFBundleIcons", Map{{"CFBundlePrimaryIcon", "icon"}}}}).base64AppIcon(), "");
    EXPECT_FALSE(f.make(Map{{"CFBundleIcons", Map{{"CFBundlePrimaryIcon", 3}}}}).base64AppIcon());
}

TEST(ZTInstallationInfoProvider, SystemFactsComeFromTheMachine)
{
    ProviderFixture f;
    auto info = f.make({}).installationInfo();
    EXPECT_EQ(info.deviceName, "Ada's Workstation");
    EXPECT_EQ(info.platform, "macOS");
    EXPECT_EQ(info.deviceType, "desktop");
    EXPECT_TRUE(info.realDevice);
    EXPECT_EQ(info.sdkVersion, "1.4.8");
    EXPECT_EQ(info.developmentStack, "native");
    EXPECT_EQ(info.osVersion->rfind("Debian GNU/Linux 12 (bookworm) (Kernel ", 0), 0u);
    EXPECT_FALSE(info.modelNumber->empty());
    EXPECT_FALSE(info.modelName->empty());
}

TEST(ZTInstallationInfoProvider, AdvertisingIdentifierIsDerivedNeverTheRawMachineId)
{
    ProviderFixture f;
    std::string derived = f.make({}).advertisingIdentifier();
    EXPECT_TRUE(std::regex_match(derived, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"))) << derived;
    EXPECT_EQ(derived.find("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(f.make({}).advertisingIdentifier(), derived);
    EXPECT_NE(f.make({}, "ffffffffffffffffffffffffffffffff").advertisingIdentifier(), derived);
    EXPECT_EQ(f.make({}, "").advertisingIdentifier(), "00000000-0000-0000-0000-000000000000");
}

TEST(ZTInstallationInfoProvider, DeviceKeyIsTheSameInAnotherProcess)
{
    ProviderFixture f;
    auto provider = f.make(Map{{"CFBundleIdentifier", "dev.example.host"}});
    std::string key = provider.deviceId();
    EXPECT_EQ(key, provider.deviceId());
    EXPECT_EQ(std::to_string(ZTInstallationInfoProvider::stableHash("")), "14695981039346656037");

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        std::string fresh = ZTInstallationInfoProvider(zentari::platform::Bundle(f.dir.path()),
                                                       {f.dir.file("machine-info"), f.dir.file("os-release"), f.dir.file("machine-id")})
                                .deviceId();
        ssize_t ignored = write(fds[1], fresh.data(), fresh.size());
        (void)ignored;
        _exit(0);
    }
    close(fds[1]);
    char buffer[64] = {};
    ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(std::string(buffer, n > 0 ? size_t(n) : 0), key);
}

TEST(ZTInstallationInfoProvider, FlutterNeedsBothEmbedderSymbols)
{
    ProviderFixture f;
    auto provider = f.make({});
    void* viewOnly = dlopen(ZT_FLUTTER_VIEW_ONLY, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(viewOnly, nullptr) << dlerror();
    EXPECT_EQ(provider.developmentStack(), "native");
    void* embedder = dlopen(ZT_FLUTTER_EMBEDDER, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(embedder, nullptr) << dlerror();
    EXPECT_EQ(provider.developmentStack(), "flutter");
    dlclose(embedder);
    dlclose(viewOnly);
}

TEST(ZTInstallationInfo, WritesAllSeventeenKeysWithNullsAndJsonBooleans)
{
    ProviderFixture f;
    auto info = f.make(Map{{"CFBundleName", "Host"}}).installationInfo();
    zentari::platform::Map json = ZTEKSerializer::serializeObject(info, ZTInstallationInfo::objectMapping());
    EXPECT_EQ(json.size(), 17u);
    for (const char* key : {"deviceKey", "deviceName", "deviceType", "isRealDevice", "modelName", "modelNumber", "OSName", "OSVersion",
                            "platform", "appVersion", "buildNumber", "bundleId", "appName", "sdkVersion", "developmentStack", "icon",
                            "iconPrerendered"})
        EXPECT_TRUE(json.contains(Value(key))) << key;
    EXPECT_TRUE(json["bundleId"].isNull());
    EXPECT_TRUE(json["icon"].isNull());
    EXPECT_EQ(json["isRealDevice"], Value(true));
    auto text = zentari::platform::Json::serialize(Value(json));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"isRealDevice\":true"), std::string::npos);
    EXPECT_NE(text->find("\"iconPrerendered\":false"), std::string::npos);
    EXPECT_NE(text->find("\"appName\":\"Host\""), std::string::npos);
}
