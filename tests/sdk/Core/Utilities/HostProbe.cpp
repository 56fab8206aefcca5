// A host program for the tests that need a process of their own. It is linked as most hosts are,
// without -rdynamic, so none of its own functions are in its dynamic symbol table, and tests run
// it under names of their choosing.
//   stack          prints the call-stack lines seen from demo::Poster::post, run on an SDK queue
//   store | cache  makes the SDK's offline store or HTTP body cache, prints its private folder,
//                  then waits for the end of its input and exits

#include <unistd.h>

#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "Core/Cache/ZTFileCache.h"
#include "Core/MessageProcessing/MessageQueue/ZTMessageStorage.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/CallStackSymbols.h"

namespace demo {

struct Poster {
    __attribute__((noinline)) static std::vector<std::string> post()
    {
        std::vector<std::string> lines = zentari::platform::CallStackSymbols::current();
        asm volatile("" ::: "memory");  // no tail call: this frame stays on the stack
        return lines;
    }
};

}  // namespace demo

namespace {

int printStack()
{
    auto queue = zentari::platform::DispatchQueue::serial("demo.posting");
    std::promise<std::vector<std::string>> seen;
    queue->async([&seen] { seen.set_value(demo::Poster::post()); });
    for (const auto& line : seen.get_future().get())
        std::printf("%s\n", line.c_str());
    return 0;
}

int holdFolder(const std::string& kind)
{
    std::string path;
    if (kind == "store") {
        static auto* storage = new ZTMessageStorage;
        path = storage->folderPath();
    } else {
        static auto* cache = new ZTFileCache;
        path = cache->cacheURL() ? cache->cacheURL()->path() : "";
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return path.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "stack")
        return printStack();
    if (mode == "store" || mode == "cache")
        return holdFolder(mode);
    std::fprintf(stderr, "usage: %s stack | store | cache\n", argv[0]);
    return 2;
}
