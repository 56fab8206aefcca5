#include "Monitors/HTTP/Curl/ZTCurlHandleRegistry.h"

ZTCurlHandleRegistry& ZTCurlHandleRegistry::shared()
{
    // Never destroyed: hooks may run while the process exits.
    static auto* registry = new ZTCurlHandleRegistry();
    return *registry;
}

void ZTCurlHandleRegistry::track(CURL* handle, std::shared_ptr<HandleState> state)
{
    std::lock_guard lock(mutex_);
    states_[handle] = std::move(state);
}

std::shared_ptr<ZTCurlHandleRegistry::HandleState> ZTCurlHandleRegistry::stateFor(CURL* handle) const
{
    std::lock_guard lock(mutex_);
    auto found = states_.find(handle);
    return found == states_.end() ? nullptr : found->second;
}

std::shared_ptr<ZTCurlHandleRegistry::HandleState> ZTCurlHandleRegistry::forget(CURL* handle)
{
    std::lock_guard lock(mutex_);
    auto found = states_.find(handle);
    if (found == states_.end())
        return nullptr;
    auto state = std::move(found->second);
    states_.erase(found);
    return state;
}

void ZTCurlHandleRegistry::forgetIdle()
{
    std::lock_guard lock(mutex_);
    std::erase_if(states_, [](const auto& entry) { return !entry.second->exchange; });
}

size_t ZTCurlHandleRegistry::count() const
{
    std::lock_guard lock(mutex_);
    return states_.size();
}

std::shared_ptr<ZTCurlExchange> ZTCurlHandleRegistry::exchangeOf(const HandleState& state) const
{
    std::lock_guard lock(mutex_);
    return state.exchange;
}

void ZTCurlHandleRegistry::setExchange(HandleState& state, std::shared_ptr<ZTCurlExchange> exchange)
{
    std::lock_guard lock(mutex_);
    state.exchange = std::move(exchange);
}

bool ZTCurlHandleRegistry::attach(CURL* handle, const std::shared_ptr<HandleState>& state, std::shared_ptr<ZTCurlExchange> exchange)
{
    std::lock_guard lock(mutex_);
    auto found = states_.find(handle);
    if (found == states_.end() || found->second != state)
        return false;
    state->exchange = std::move(exchange);
    return true;
}
