/*
 * Checks how lines of a printed call stack are taken apart into frames, and how a stack names its
 * caller from the first frame. Fixed lines cover the splitting and the map written to the wire.
 * After that come real stacks: one captured inside this executable, and one printed by a separate
 * host program that is run under awkward file names. The real stacks tie the parser to the line
 * format the platform produces, so a change to either side shows up here.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/Utilities/ZTCallStack.h"
#include "Core/Utilities/ZTStackFrame.h"
#include "platform/system/CallStackSymbols.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

using zentari::platform::Value;

namespace zt::test {

// Exported from the test executable (it links with exported symbols), so their frames have names.
struct CallStackProbe {
    // Must not be inlined, or the frame that ReadsThePlatformsOwnStackLines expects at index 0
    // would not exist.
    __attribute__((noinline)) static std::vector<std::string> capture()
    {
        std::vector<std::string> lines = zentari::platform::CallStackSymbols::current();
        asm volatile("" ::: "memory");  // no tail call: this frame stays on the stack
        return lines;
    }
};

}  // namespace zt::test

// Stands outside any class and any unnamed namespace, so its exported symbol is a bare name. That
// gives a frame with a function and without a class.
__attribute__((noinline)) std::vector<std::string> captureInPlainFunction()
{
    std::vector<std::string> lines = zentari::platform::CallStackSymbols::current();
    asm volatile("" ::: "memory");
    return lines;
}

namespace {

using Text = std::optional<std::string>;

// The expected fields of one line. An empty optional means that the field is missing, which is not
// the same as an empty string.
struct ParseCase {
    std::string line;
    Text stack, framework, address, klass, method, function, callSignature, entryOffset;
};

// The link points at the running file, so the expected image name follows the test binary if it is
// renamed.
std::string executableName()
{
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

// Sends a frame through the real serializer and back, so the checks see the keys and nils as
// written. If serializing fails, a default Value comes back, which the callers' isMap assertion is
// there to stop.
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
    // The number of words decides the fields. After stack, image and address, "-[Loader start] +
    // 12" leaves Loader, start and 12: six words in all, so a class and a method. "main_fn + 32"
    // would leave two, five in all, and the first is a function. The last word of a line is taken
    // as the entry offset, so "1 2 3" has 3 both as address and as offset.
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
        // Image names hold "-" and "+"; only spaces separate the first three columns.
        {"2   libzentari-platform.so              0x00007f18bd4108b0 -[zentari::platform::DispatchQueue invoke] + 64", "2",
         "libzentari-platform.so", "0x00007f18bd4108b0", "zentari::platform::DispatchQueue", "invoke", {},
         "-[zentari::platform::DispatchQueue invoke]", "64"},
        {"5   libstdc++.so.6                      0x00007f18bced44a3 libstdc__.so.6 + 869539", "5", "libstdc++.so.6",
         "0x00007f18bced44a3", {}, {}, "libstdc__.so.6", "libstdc__.so.6", "869539"},
        {"0 demo-host+probe 0x10 -[demo::Poster post] + 9", "0", "demo-host+probe", "0x10", "demo::Poster", "post", {},
         "-[demo::Poster post]", "9"},
    };
    for (const auto& c : cases) {
        ZTStackFrame frame(c.line);
        // Names the line in each failure message, since the checks below are the same for every
        // case.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(frame.stack(), c.stack);
        EXPECT_EQ(frame.framework(), c.framework);
        EXPECT_EQ(frame.address(), c.address);
        EXPECT_EQ(frame.klass(), c.klass);
        EXPECT_EQ(frame.method(), c.method);
        EXPECT_EQ(frame.function(), c.function);
        EXPECT_EQ(frame.callSignature(), c.callSignature);
        EXPECT_EQ(frame.entryOffset(), c.entryOffset);
        // The line is kept exactly as given, padding included, whatever the splitting made of it.
        EXPECT_EQ(frame.originalFrame(), c.line);
        EXPECT_EQ(frame.description(), c.line);
    }
}

TEST(ZTStackFrame, WritesExactlyItsFiveWireKeysWithNilForMissingFields)
{
    Value method = wireMap(ZTStackFrame("3 Foundation 0x1f0 -[NSNotificationCenter postNotificationName:object:userInfo:] + 88"));
    ASSERT_TRUE(method.isMap());
    // The count matters for the nil checks: five keys, of which four are shown to have text, mean
    // that function is present with nil and was not left out. Stack number, signature and offset
    // do not go on the wire.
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
    // Each line is followed by a newline, the last one too, while a stack without frames gives an
    // empty text.
    EXPECT_EQ(stack.description(), lines[0] + "\n" + lines[1] + "\n");

    // The second line does name a class and a method, but only the first frame is asked, so the
    // caller stays unknown.
    ZTCallStack fromFunction({"0 libdispatch.dylib 0x10 _dispatch_call_block_and_release + 32", lines[0]});
    EXPECT_EQ(fromFunction.callerClass(), std::nullopt);
    EXPECT_EQ(fromFunction.callerMethod(), std::nullopt);
}

TEST(ZTCallStack, ReadsThePlatformsOwnStackLines)
{
    // Real addresses are padded to 16 hex digits, unlike the short ones in the fixed lines.
    const std::regex address("0x[0-9a-f]{16}");
    ZTCallStack stack(zt::test::CallStackProbe::capture());
    ASSERT_GE(stack.frames().size(), 2u);
    // Frame 0 is the function that asked for the stack, here capture, so the capturing code in the
    // platform must not appear as a frame of its own.
    const ZTStackFrame& caller = *stack.frames()[0];
    EXPECT_EQ(caller.stack(), "0");
    EXPECT_EQ(caller.framework(), executableName());
    EXPECT_TRUE(std::regex_match(caller.address().value_or(""), address)) << caller.originalFrame();
    EXPECT_EQ(caller.callSignature(), "-[zt::test::CallStackProbe capture]");
    EXPECT_EQ(stack.callerClass(), "zt::test::CallStackProbe");
    EXPECT_EQ(stack.callerMethod(), "capture");

    const ZTStackFrame& test = *stack.frames()[1];
    EXPECT_EQ(test.stack(), "1");
    // GoogleTest builds this class name from the suite and test names, and the body is its
    // TestBody method. Renaming the test means changing this text as well.
    EXPECT_EQ(test.klass(), "ZTCallStack_ReadsThePlatformsOwnStackLines_Test");
    EXPECT_EQ(test.method(), "TestBody");
    // The last word stands in for a missing offset, so checking for digits proves that each real
    // line did end in one.
    for (const auto& frame : stack.frames())
        EXPECT_TRUE(frame->entryOffset() && std::all_of(frame->entryOffset()->begin(), frame->entryOffset()->end(), ::isdigit))
            << frame->originalFrame();

    ZTCallStack plain(captureInPlainFunction());
    ASSERT_FALSE(plain.frames().empty());
    EXPECT_EQ(plain.frames()[0]->function(), "captureInPlainFunction");
    EXPECT_EQ(plain.frames()[0]->framework(), executableName());
    EXPECT_EQ(plain.callerClass(), std::nullopt);
}

// A real host, linked without -rdynamic, run under names holding characters that the symbol column
// splits at (and a space, which no column may hold): every field of every frame stays in its place,
// so the poster is the host's class, and the host's own frames have names.
TEST(ZTCallStack, ReadsTheFramesOfAHostWithoutExportedSymbolsWhateverItsImageNames)
{
    const std::regex address("0x[0-9a-f]{16}");
    // The name the host file gets, and the name expected in the image column. Hyphen, plus and
    // comma stay as they are; a space becomes an underscore, because spaces separate the columns.
    struct Case {
        const char* fileName;
        const char* image;
    } cases[] = {{"demo-host", "demo-host"}, {"probe+plus,comma", "probe+plus,comma"}, {"demo host", "demo_host"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        zt::test::TempDir temp;
        const std::string host = temp.file(c.fileName);
        // The host is copied under the name being tested, into a directory made anew for each
        // case. The copy keeps the file's permissions and so can still be run.
        std::filesystem::copy_file(ZT_HOST_PROBE, host);
        zt::test::ChildProcess child(host, {host, "stack"});
        ASSERT_TRUE(child.isRunning());
        std::vector<std::string> lines;
        // The output is read to its end before the wait. A child that had more to print than the
        // pipe holds would otherwise block, and the wait would not return.
        std::istringstream output(child.readAll());
        for (std::string line; std::getline(output, line);)
            lines.push_back(line);
        int status = child.wait();
        // The status is checked in two steps, as a host killed by a signal has no exit code to
        // compare.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        ZTCallStack stack(lines);
        ASSERT_GE(stack.frames().size(), 4u);
        // The host's own class is found although its symbols are not exported, and it comes from
        // frame 0, as the checks on poster confirm.
        EXPECT_EQ(stack.callerClass(), "demo::Poster");
        EXPECT_EQ(stack.callerMethod(), "post");
        const ZTStackFrame& poster = *stack.frames()[0];
        EXPECT_EQ(poster.framework(), c.image);
        EXPECT_EQ(poster.callSignature(), "-[demo::Poster post]");

        std::set<std::string> images;
        for (size_t i = 0; i < stack.frames().size(); ++i) {
            const ZTStackFrame& frame = *stack.frames()[i];
            SCOPED_TRACE(frame.originalFrame());
            // The number in the first column has to match the position in the list, which shows
            // that no line was lost or split in two.
            EXPECT_EQ(frame.stack(), std::to_string(i));
            EXPECT_TRUE(std::regex_match(frame.address().value_or(""), address));
            EXPECT_TRUE(frame.entryOffset() && std::all_of(frame.entryOffset()->begin(), frame.entryOffset()->end(), ::isdigit));
            images.insert(frame.framework().value_or(""));
            // A frame known only by its image names no class and no method.
            if (frame.framework() == "libstdc++.so.6") {
                EXPECT_EQ(frame.klass(), std::nullopt);
                EXPECT_TRUE(frame.function());
            }
        }
        // Makes sure that the stack really passed through both libraries. Without the second
        // check, the branch for frames known by their image could go unused and the test would
        // still pass.
        EXPECT_TRUE(images.contains("libzentari-platform.so"));
        EXPECT_TRUE(images.contains("libstdc++.so.6"));
    }
}
