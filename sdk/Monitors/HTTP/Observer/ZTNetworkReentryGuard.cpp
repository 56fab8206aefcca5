#include "Monitors/HTTP/Observer/ZTNetworkReentryGuard.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using MarkKey = std::pair<const zentari::platform::runtime::Object*, const void*>;

// Delegate methods nest a few calls deep at most, so a short list beats a set.
std::vector<MarkKey>& marks()
{
    thread_local std::vector<MarkKey> list;
    return list;
}

}  // namespace

ZTNetworkReentryGuard::Mark::Mark(const zentari::platform::runtime::Object* object, zentari::platform::runtime::Selector selector)
    : object_(object), selector_(selector)
{
    auto& list = marks();
    MarkKey key{object, selector.key()};
    outermost_ = std::find(list.begin(), list.end(), key) == list.end();
    if (outermost_)
        list.push_back(key);
}

ZTNetworkReentryGuard::Mark::~Mark()
{
    if (!outermost_)
        return;
    auto& list = marks();
    MarkKey key{object_, selector_.key()};
    if (auto found = std::find(list.begin(), list.end(), key); found != list.end())
        list.erase(found);
}
