#include <curl/curl.h>

#include <string>

namespace {

size_t keep(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

}  // namespace

// One GET through the plugin's own libcurl imports; the body received, or "" when it failed.
extern "C" const char* zt_plugin_fetch(const char* url)
{
    static thread_local std::string body;
    body.clear();
    CURL* handle = curl_easy_init();
    if (!handle)
        return "";
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &keep);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    CURLcode result = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    if (result != CURLE_OK)
        body.clear();
    return body.c_str();
}
