#pragma once

#include <curl/curl.h>

#include <mutex>
#include <unordered_map>

// The host's HTTP/2 push callbacks, per multi handle. libcurl makes a pushed stream's handle by
// copying the parent's options, the capture's callbacks included; the capture's own push callback
// gives the copy the host's callbacks back before the host's push callback sees it.
class ZTCurlPushStreams {
public:
    static ZTCurlPushStreams& shared();

    // Remembers the host's value; what to give libcurl instead is the caller's (see the hooks).
    void setFunction(CURLM* multi, curl_push_callback function);
    void setData(CURLM* multi, void* data);
    void forget(CURLM* multi);

    // The callback libcurl is given in place of the host's, with the multi handle as its data.
    static int onPush(CURL* parent, CURL* pushed, size_t headerCount, curl_pushheaders* headers, void* multi);

private:
    struct HostCallback {
        curl_push_callback function = nullptr;
        void* data = nullptr;
    };
    HostCallback callbackFor(CURLM* multi) const;

    mutable std::mutex mutex_;
    std::unordered_map<CURLM*, HostCallback> callbacks_;
};
