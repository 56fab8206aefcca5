#include "platform/standins/runtime/Implementation.h"

#include <mutex>
#include <vector>

namespace zentari::platform::runtime::detail {

Imp keepForever(std::unique_ptr<Implementation> implementation)
{
    // Never destroyed: a replaced implementation may still be running on another thread, and hooks
    // keep calling captured implementations during static destruction.
    static std::mutex* mutex = new std::mutex;
    static auto* kept = new std::vector<std::unique_ptr<Implementation>>;
    std::lock_guard lock(*mutex);
    kept->push_back(std::move(implementation));
    return kept->back().get();
}

}  // namespace zentari::platform::runtime::detail
