// Feeds arbitrary bytes to the frame codec as one incoming binary WebSocket message, with a request
// class registered and the SDK's own compressors (LZ4, and zstd with the dictionary beside the
// library). Besides crashes, leaks and large allocations (the run's malloc limit), it checks that a
// decode gives either a request of the registered class or says why not with an error of the codec
// or of the MessagePack reader, never both.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/MessagePack/ZTMessagePackError.h"
#include "Core/Protocol/MessageCodec/ZTMessageCodec.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "tests/support/TestRequests.h"

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

const ZTMessageCodec& codec()
{
    static const ZTMessageCodec* made = [] {
        auto registry = std::make_shared<ZTRequestRegistry>();
        registry->registerRequestClass(ZTRequestClass::of<zt::test::ZTTestPathRequest>());
        return new ZTMessageCodec(registry, ZTDataCompressor::compressor());
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zentari::platform::Error error;
    auto request = codec().decodeData(zentari::platform::Bytes(data, data + size), &error);
    if (request) {
        check(error.code() == 0, "a decoded request comes without an error");
        check(&request->requestClass() == &ZTRequestClass::of<zt::test::ZTTestPathRequest>(),
              "a request is of the registered class");
    } else if (error.code() != 0) {
        check(error.domain() == kZTMessageCodecDomain || error.domain() == kZTMessagePackErrorDomain,
              "a failure is the codec's or the reader's");
    }
    return 0;
}
