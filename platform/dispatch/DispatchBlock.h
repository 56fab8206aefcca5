#pragma once

#include <functional>

namespace zentari::platform {

// A unit of work handed to a queue. An exception that escapes it is caught where the queue runs it.
using DispatchBlock = std::function<void()>;

}  // namespace zentari::platform
