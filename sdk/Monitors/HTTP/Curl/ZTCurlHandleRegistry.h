#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "Monitors/HTTP/Curl/ZTCurlExchange.h"
#include "Monitors/HTTP/Curl/ZTCurlHostOptions.h"

// What is known of each of the host's easy handles that capture can follow: the options the host
// set on it since it was made (or reset), and the transfer under way. A handle made while capture
// was off, or configured while it was off, has no entry: its options are not known, so its
// transfers are not captured until curl_easy_reset makes them known again.
//
// The lock guards the table only; an entry is used by the thread that drives its handle, as libcurl
// requires of the handle itself.
class ZTCurlHandleRegistry {
public:
    struct HandleState {
        std::shared_ptr<ZTCurlHostOptions> options = std::make_shared<ZTCurlHostOptions>();
    private:
        friend class ZTCurlHandleRegistry;
        std::shared_ptr<ZTCurlExchange> exchange;
    };

    static ZTCurlHandleRegistry& shared();

    // A fresh entry with libcurl's defaults, replacing any earlier one.
    void track(CURL* handle, std::shared_ptr<HandleState> state = std::make_shared<HandleState>());
    std::shared_ptr<HandleState> stateFor(CURL* handle) const;
    // Removes the entry and hands it back.
    std::shared_ptr<HandleState> forget(CURL* handle);
    // Drops every entry without a transfer under way (capture went off, so options set from now on
    // go unseen).
    void forgetIdle();
    size_t count() const;

    // The transfer under way on a handle, read and set under the table's lock (forgetIdle looks).
    std::shared_ptr<ZTCurlExchange> exchangeOf(const HandleState& state) const;
    void setExchange(HandleState& state, std::shared_ptr<ZTCurlExchange> exchange);
    // Sets the exchange on the handle's entry, in one step with checking that `state` still is that
    // entry (capture may have gone off and dropped it meanwhile); false when it is not.
    bool attach(CURL* handle, const std::shared_ptr<HandleState>& state, std::shared_ptr<ZTCurlExchange> exchange);

private:
    mutable std::mutex mutex_;
    std::unordered_map<CURL*, std::shared_ptr<HandleState>> states_;
};
