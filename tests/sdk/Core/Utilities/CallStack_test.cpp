#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/Utilities/ZTCallStack.h"
#include "Core/Utilities/ZTStackFrame.h"
#include "platform/system/CallStackSymbols.h"

using platform::Value;

namespace zt::test {

// Exported from the test executable (it links with exported symbols), so their frames have names.
struct CallStackProbe {
    __attribute__((noinline)) static std::vector<std::string> capture()
    {
        std::vector<std::string> lines = platform::CallStackSymbols::current();
        asm volatile("" ::: "memory");  // no tail call: this frame stays on the stack
        return lines;
    }
};

}  // namespace zt::test

__attribute__((noinline)) std::vector<std::string> captureInPlainFunction()
{
    std::vector<std::string> lines = platform::CallStackSymbols::current();
    asm volatile("" ::: "memory");
    return lines;
}

namespace {

using Text = std::optional<std::string>;

struct ParseCase {
    std::string line;
    Text stack, framework, address, klass, method, function, callSignature, entryOffset;
};

std::string executableName()
{
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

Value wireMap(const ZTStackFrame& frame)
{
    ZTSerializer serializer;
    ZTResult result = serializer.serialize(frame, ZTStackFrame::objectMapping());
    EXPECT_TRUE(result.success());
    if (!result.success())
        return Value();
    ZTMessagePackReader reader(*result.data());
    return reader.readObject();
}

}  // namespace

TEST(ZTStackFrame, SplitsLinesIntoTheirFields)
{
    const std::string padded =
        "3   Foundation                          0x00000001a0f1f1f0 -[NSNotificationCenter postNotificationName:object:userInfo:] + 88";
    const ParseCase cases[] = {
        {"3 Foundation 0x1f0 -[NSNotificationCenter postNotificationName:object:userInfo:] + 88", "3", "Foundation",
         "0x1f0", "NSNotificationCenter", "postNotificationName:object:userInfo:", {},
         "-[NSNotificationCenter postNotificationName:object:userInfo:]", "88"},
        {padded, "3", "Foundation", "0x00000001a0f1f1f0", "NSNotificationCenter", "postNotificationName:object:userInfo:",
         {}, "-[NSNotificationCenter postNotificationName:object:userInfo:]", "88"},
        // A class method.
        {"4 MyApp 0x1f0 +[Loader start] + 12", "4", "MyApp", "0x1f0", "Loader", "start", {}, "+[Loader start]", "12"},
        // A plain function: five parts.
        {"5 libdispatch.dylib 0x1f0 _dispatch_call_block_and_release + 32", "5", "libdispatch.dylib", "0x1f0", {}, {},
         "_dispatch_call_block_and_release", "_dispatch_call_block_and_release", "32"},
        // Spaces, hyphens and commas inside the symbol split it too; the signature stays whole.
        {"6 MyApp 0x1f0 -[Some Class do-it,now] + 7", "6", "MyApp", "0x1f0", "Some", "Class", {},
         "-[Some Class do-it,now]", "7"},
        // Four parts: a function, but no signature.
        {"7 MyApp 0x1f0 main", "7", "MyApp", "0x1f0", {}, {}, "main", {}, "main"},
        {"1 2 3", "1", "2", "3", {}, {}, {}, {}, "3"},
        {"9", "9", {}, {}, {}, {}, {}, {}, "9"},
        {"", {}, {}, {}, {}, {}, {}, {}, {}},
        {" -[]+, ", {}, {}, {}, {}, {}, {}, {}, {}},
        // No offset at the end: the last word stands in for it and is cut from the signature.
        {"8 MyApp 0x1f0 -[Foo bar]", "8", "MyApp", "0x1f0", {}, {}, "Foo", "-[Foo b", "bar"},
        // The lines this platform prints: a C++ member, a frame known only by its image, one outside every image.
        {"0   sdk_utilities_test                  0x000055f91522119e -[zt::test::Probe capture] + 30", "0",
         "sdk_utilities_test", "0x000055f91522119e", "zt::test::Probe", "capture", {}, "-[zt::test::Probe capture]", "30"},
        {"1   libc.so.6                           0x00007f7c37a4524a libc.so.6 + 160330", "1", "libc.so.6",
         "0x00007f7c37a4524a", {}, {}, "libc.so.6", "libc.so.6", "160330"},
        {"2   ???                                 0x0000000000000000 0x0 + 0", "2", "???", "0x0000000000000000", {}, {},
         "0x0", "0x0", "0"},
    };
    for (const auto& c : cases) {
        ZTStackFrame frame(c.line);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(frame.stack(), c.stack);
        EXPECT_EQ(frame.framework(), c.framework);
        EXPECT_EQ(frame.address(), c.address);
        EXPECT_EQ(frame.klass(), c.klass);
        EXPECT_EQ(frame.method(), c.method);
        EXPECT_EQ(frame.function(), c.function);
        EXPECT_EQ(frame.callSignature(), c.callSignature);
        EXPECT_EQ(frame.entryOffset(), c.entryOffset);
        EXPECT_EQ(frame.originalFrame(), c.line);
        EXPECT_EQ(frame.description(), c.line);
    }
}

TEST(ZTStackFrame, WritesExactlyItsFiveWireKeysWithNilForMissingFields)
{
    Value method = wireMap(ZTStackFrame("3 Foundation 0x1f0 -[NSNotificationCenter postNotificationName:object:userInfo:] + 88"));
    ASSERT_TRUE(method.isMap());
    EXPECT_EQ(method.count(), 5u);
    EXPECT_EQ(method["framework"], Value("Foundation"));
    EXPECT_EQ(method["address"], Value("0x1f0"));
    EXPECT_EQ(method["class"], Value("NSNotificationCenter"));
    EXPECT_EQ(method["method"], Value("postNotificationName:object:userInfo:"));
    EXPECT_TRUE(method["function"].isNull());

    Value function = wireMap(ZTStackFrame("5 libdispatch.dylib 0x1f0 _dispatch_call_block_and_release + 32"));
    ASSERT_TRUE(function.isMap());
    EXPECT_EQ(function.count(), 5u);
    EXPECT_EQ(function["function"], Value("_dispatch_call_block_and_release"));
    EXPECT_TRUE(function["class"].isNull());
    EXPECT_TRUE(function["method"].isNull());
}

TEST(ZTCallStack, KeepsOneFramePerLineAndNamesTheFirstFramesClassAndMethod)
{
    ZTCallStack empty({});
    EXPECT_TRUE(empty.frames().empty());
    EXPECT_EQ(empty.callerClass(), std::nullopt);
    EXPECT_EQ(empty.callerMethod(), std::nullopt);
    EXPECT_EQ(empty.description(), "");

    const std::vector<std::string> lines = {
        "0 MyApp 0x10 -[Poster post:] + 4",
        "1 Foundation 0x20 -[NSNotificationCenter postNotificationName:object:userInfo:] + 88",
    };
    ZTCallStack stack(lines);
    ASSERT_EQ(stack.frames().size(), 2u);
    EXPECT_EQ(stack.frames()[0]->originalFrame(), lines[0]);
    EXPECT_EQ(stack.frames()[1]->originalFrame(), lines[1]);
    EXPECT_EQ(stack.callerClass(), "Poster");
    EXPECT_EQ(stack.callerMethod(), "post:");
    EXPECT_EQ(stack.description(), lines[0] + "\n" + lines[1] + "\n");

    ZTCallStack fromFunction({"0 libdispatch.dylib 0x10 _dispatch_call_block_and_release + 32", lines[0]});
    EXPECT_EQ(fromFunction.callerClass(), std::nullopt);
    EXPECT_EQ(fromFunction.callerMethod(), std::nullopt);
}

TEST(ZTCallStack, ReadsThePlatformsOwnStackLines)
{
    const std::regex address("0x[0-9a-f]{16}");
    ZTCallStack stack(zt::test::CallStackProbe::capture());
    ASSERT_GE(stack.frames().size(), 2u);
    const ZTStackFrame& caller = *stack.frames()[0];
    EXPECT_EQ(caller.stack(), "0");
    EXPECT_EQ(caller.framework(), executableName());
    EXPECT_TRUE(std::regex_match(caller.address().value_or(""), address)) << caller.originalFrame();
    EXPECT_EQ(caller.callSignature(), "-[zt::test::CallStackProbe capture]");
    EXPECT_EQ(stack.callerClass(), "zt::test::CallStackProbe");
    EXPECT_EQ(stack.callerMethod(), "capture");

    const ZTStackFrame& test = *stack.frames()[1];
    EXPECT_EQ(test.stack(), "1");
    EXPECT_EQ(test.klass(), "ZTCallStack_ReadsThePlatformsOwnStackLines_Test");
    EXPECT_EQ(test.method(), "TestBody");
    for (const auto& frame : stack.frames())
        EXPECT_TRUE(frame->entryOffset() && std::all_of(frame->entryOffset()->begin(), frame->entryOffset()->end(), ::isdigit))
            << frame->originalFrame();

    ZTCallStack plain(captureInPlainFunction());
    ASSERT_FALSE(plain.frames().empty());
    EXPECT_EQ(plain.frames()[0]->function(), "captureInPlainFunction");
    EXPECT_EQ(plain.frames()[0]->framework(), executableName());
    EXPECT_EQ(plain.callerClass(), std::nullopt);
}
