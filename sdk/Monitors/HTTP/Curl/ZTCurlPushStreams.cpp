#include "Monitors/HTTP/Curl/ZTCurlPushStreams.h"

#include "Monitors/HTTP/Curl/ZTCurlCapture.h"

ZTCurlPushStreams& ZTCurlPushStreams::shared()
{
    // Never destroyed: hooks may run while the process exits.
    static auto* streams = new ZTCurlPushStreams();
    return *streams;
}

void ZTCurlPushStreams::setFunction(CURLM* multi, curl_push_callback function)
{
    std::lock_guard lock(mutex_);
    callbacks_[multi].function = function;
}

void ZTCurlPushStreams::setData(CURLM* multi, void* data)
{
    std::lock_guard lock(mutex_);
    callbacks_[multi].data = data;
}

void ZTCurlPushStreams::forget(CURLM* multi)
{
    std::lock_guard lock(mutex_);
    callbacks_.erase(multi);
}

ZTCurlPushStreams::HostCallback ZTCurlPushStreams::callbackFor(CURLM* multi) const
{
    std::lock_guard lock(mutex_);
    auto found = callbacks_.find(multi);
    return found == callbacks_.end() ? HostCallback() : found->second;
}

int ZTCurlPushStreams::onPush(CURL* parent, CURL* pushed, size_t headerCount, curl_pushheaders* headers, void* multi)
{
    ZTCurlCapture::handleCopied(parent, pushed);
    HostCallback host = shared().callbackFor(static_cast<CURLM*>(multi));
    // Without a host callback libcurl refuses pushed streams; so does this.
    return host.function ? host.function(parent, pushed, headerCount, headers, host.data) : CURL_PUSH_DENY;
}
