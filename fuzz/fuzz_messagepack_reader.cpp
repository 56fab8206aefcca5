// Feeds arbitrary bytes to the MessagePack reader as consecutive top-level values. Besides finding
// crashes, leaks and large allocations (the run's malloc limit), it checks that a failed read puts
// the index back, and that what the writer makes of the values reads back and writes to the same
// bytes again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Core/MessagePack/ZTMessagePackError.h"
#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessagePack/ZTMessagePackWriter.h"

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Reads every value and writes it; returns whether the reader reached the end of its input.
bool rewrite(ZTMessagePackReader& reader, ZTMessagePackWriter& writer)
{
    writer.beginWrite();
    for (;;) {
        size_t before = reader.index();
        zentari::platform::Error error;
        zentari::platform::Value value = reader.readObject(&error);
        if (value.isAbsent()) {
            check(reader.index() == before, "a failed read puts the index back");
            check(error.domain() == kZTMessagePackErrorDomain, "a failed read says why");
            return before == reader.data().size();
        }
        check(reader.index() > before, "a successful read moves on");
        check(writer.appendObject(value), "whatever was read can be written");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZTMessagePackReader reader(zentari::platform::Bytes(data, data + size));
    ZTMessagePackWriter writer;
    rewrite(reader, writer);

    // An extension becomes a map, one level deeper than the extension was, so written output may
    // only fail to read back at the depth limit.
    ZTMessagePackReader again(*writer.result());
    ZTMessagePackWriter rewriter;
    if (rewrite(again, rewriter))
        check(*rewriter.result() == *writer.result(), "written values write to the same bytes again");
    return 0;
}
