// Cross-checks against python3-msgpack, run by Debian's own interpreter (the one the python3-*
// packages serve; another python3 may come first on PATH).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "platform/values/Map.h"
#include "tests/sdk/Core/MessagePack/MessagePackTesting.h"
#include "tests/support/TempDir.h"

using zentari::platform::Array;
using zentari::platform::Bytes;
using zentari::platform::Map;
using zentari::platform::Value;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string oracleScript()
{
    if (const char* root = std::getenv("ZT_SOURCE_DIR"))
        return std::string(root) + "/tests/support/msgpack_oracle.py";
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/tests/support/msgpack_oracle.py";
}

bool oracleAvailable()
{
    std::string command = std::string(kPython) + " -c 'import msgpack' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::vector<std::string> runOracle(const std::string& action, const std::string& file)
{
    std::string command = std::string(kPython) + " " + oracleScript() + " " + action + " " + file;
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    std::string output;
    char buffer[65536];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::string repeatedRepr(size_t count, const std::string& quoted, const std::string& prefix = "")
{
    std::string repr = prefix + "'";
    for (size_t i = 0; i < count; ++i)
        repr += quoted;
    return repr + "'";
}

}  // namespace

TEST(ZTMessagePackOracle, PythonDecodesWhatTheWriterWroteAndWouldHaveChosenTheSameForms)
{
    if (!oracleAvailable())
        GTEST_SKIP() << kPython << " has no msgpack module (python3-msgpack)";

    struct Case {
        Value value;
        std::string line;
    };
    std::vector<Case> cases = {
        {Map{{"id", "http-monitor.request"},
             {"code", 200u},
             {"neg", -33},
             {"big", std::numeric_limits<uint64_t>::max()},
             {"min", std::numeric_limits<int64_t>::min()},
             {"ratio", 0.5},
             {"body", Bytes{0, 1}},
             {"nul", std::string("a\0b", 3)},
             {"tags", Array{"x", Value::null(), true}},
             {7u, Map{}}},
         "= {'id': 'http-monitor.request', 'code': 200, 'neg': -33, 'big': 18446744073709551615, "
         "'min': -9223372036854775808, 'ratio': 0.5, 'body': b'\\x00\\x01', 'nul': 'a\\x00b', "
         "'tags': ['x', None, True], 7: {}}"},
        // python3-msgpack writes doubles only, so a float 32 decodes right but would be re-encoded otherwise.
        {Value(0.1f), "~ 0.10000000149011612"},
        {Value("\u00e9\u2713"), "= '\u00e9\u2713'"},
    };
    for (int64_t n : {0LL, 127LL, 128LL, 255LL, 256LL, 65535LL, 65536LL, 4294967295LL, 4294967296LL, -1LL, -32LL, -33LL,
                      -128LL, -129LL, -32768LL, -32769LL, -2147483648LL, -2147483649LL})
        cases.push_back({Value(n), "= " + std::to_string(n)});
    for (size_t n : {31, 32, 255, 256, 65535, 65536})
        cases.push_back({Value(std::string(n, 'a')), "= " + repeatedRepr(n, "a")});
    for (size_t n : {0, 255, 256, 65536})
        cases.push_back({Value(Bytes(n, 7)), "= " + repeatedRepr(n, "\\x07", "b")});
    for (size_t n : {15, 16, 65536}) {
        std::string list = "[";
        for (size_t i = 0; i < n; ++i)
            list += i ? ", None" : "None";
        cases.push_back({Value(Array(n, Value::null())), "= " + list + "]"});
    }

    ZTMessagePackWriter writer;
    writer.beginWrite();
    for (const auto& c : cases)
        ASSERT_TRUE(writer.appendObject(c.value));
    zt::test::TempDir dir;
    std::string file = dir.file("written.msgpack");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(writer.result()->data()), writer.result()->size());

    auto lines = runOracle("describe", file);
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(lines[i], cases[i].line) << cases[i].value.description().substr(0, 80);
}

TEST(ZTMessagePackOracle, ReaderReadsWhatPythonWrote)
{
    if (!oracleAvailable())
        GTEST_SKIP() << kPython << " has no msgpack module (python3-msgpack)";

    zt::test::TempDir dir;
    std::string file = dir.file("fixtures.msgpack");
    runOracle("fixtures", file);
    std::ifstream in(file, std::ios::binary);
    Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(input.empty());

    Value expected[] = {
        Map{{"id", "log-monitor.log"},
            {"n", -5},
            {"big", std::numeric_limits<uint64_t>::max()},
            {"min", std::numeric_limits<int64_t>::min()},
            {"f", 1.5},
            {"b", Bytes{0, 1}},
            {"t", true},
            {"z", Value::null()},
            {"l", Array{1u, "two", Array{3.0}}}},
        Map{{"type", 5}, {"length", 2u}, {"data", Bytes{'A', 'B'}}},
        Value("\u00e9\u2713\U0001F600"),
        Value(std::string(70000, 'x')),
        Map{{1u, "a"}, {-2, "b"}},
        Value(0.25f),
    };
    ZTMessagePackReader reader(input);
    for (const auto& value : expected) {
        zentari::platform::Error error;
        EXPECT_TRUE(zt::test::identical(reader.readObject(&error), value)) << error.description();
    }
    EXPECT_EQ(reader.index(), input.size());
}
