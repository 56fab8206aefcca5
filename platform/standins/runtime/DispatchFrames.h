#pragma once

#include <cstdint>
#include <vector>

namespace zentari::platform::runtime {

// Stacks as the platform shows them to a method implementation. There, message dispatch leaves no
// frame (it tail-calls) and the platform's public calls are the methods themselves, so the frame
// after an implementation's own is the code that sent the message. Here a send passes through the
// runtime's templates, std::function and the platform layer's public wrappers; this drops them.
class DispatchFrames {
public:
    // Return addresses, innermost first, taken inside an implementation: the first one (its own
    // frame) stays, then the frames up to the sender go: first those of the implementation's own
    // closure (frames without a symbol in its image, and runtime or standard-library frames), then
    // those of the platform library and of the runtime and standard library.
    static std::vector<uintptr_t> withoutDispatch(const std::vector<uintptr_t>& addresses);
};

}  // namespace zentari::platform::runtime
