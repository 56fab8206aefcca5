#include "Monitors/HTTP/Curl/ZTCurlHooks.h"

#include <curl/curl.h>

#include <cstdarg>
#include <mutex>
#include <type_traits>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Environment/ZTEnvironment.h"
#include "Monitors/HTTP/Curl/ZTCurlCapture.h"
#include "Monitors/HTTP/Curl/ZTCurlPushStreams.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "platform/elf/SymbolRebinding.h"

static_assert(sizeof(long) == sizeof(void*) && sizeof(curl_off_t) == sizeof(void*),
              "every curl_easy_setopt argument travels as one register-sized value");

namespace {

// The definitions the rebound slots led to; each is written before any slot leads to its
// replacement.
CURL* (*previous_curl_easy_init)() = nullptr;
// Declared with an int option: va_start after an enum parameter is undefined behaviour, and the
// two travel alike.
CURLcode (*previous_curl_easy_setopt)(CURL*, int, ...) = nullptr;
CURLcode (*previous_curl_easy_perform)(CURL*) = nullptr;
void (*previous_curl_easy_reset)(CURL*) = nullptr;
CURL* (*previous_curl_easy_duphandle)(CURL*) = nullptr;
void (*previous_curl_easy_cleanup)(CURL*) = nullptr;
CURLMcode (*previous_curl_multi_add_handle)(CURLM*, CURL*) = nullptr;
CURLMcode (*previous_curl_multi_remove_handle)(CURLM*, CURL*) = nullptr;
CURLMsg* (*previous_curl_multi_info_read)(CURLM*, int*) = nullptr;
CURLMcode (*previous_curl_multi_setopt)(CURLM*, int, ...) = nullptr;
CURLMcode (*previous_curl_multi_cleanup)(CURLM*) = nullptr;

template <typename Function>
Function previous(Function& slot, Function definition)
{
    Function found = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
    return found ? found : definition;
}

CURL* replacement_curl_easy_init()
{
    if (!ZTHTTPCaptureSwitch::isEnabled())
        return previous(previous_curl_easy_init, &curl_easy_init)();
    zentari::platform::rebind_symbols_for_new_images();
    CURL* handle = previous(previous_curl_easy_init, &curl_easy_init)();
    if (handle)
        ZTCurlCapture::handleMade(handle);
    return handle;
}

ZTCurlOptionArgument readArgument(CURLoption option, va_list arguments)
{
    ZTCurlOptionArgument argument;
    argument.kind = ZTCurlOptionArgument::kindOf(option);
    switch (argument.kind) {
    case ZTCurlOptionArgument::Kind::Long: argument.number = va_arg(arguments, long); break;
    case ZTCurlOptionArgument::Kind::Pointer: argument.pointer = va_arg(arguments, void*); break;
    case ZTCurlOptionArgument::Kind::Function: argument.function = va_arg(arguments, void (*)()); break;
    case ZTCurlOptionArgument::Kind::Offset: argument.offset = va_arg(arguments, curl_off_t); break;
    }
    return argument;
}

CURLcode forwardOption(CURL* handle, CURLoption option, const ZTCurlOptionArgument& argument)
{
    auto setopt = previous(previous_curl_easy_setopt, reinterpret_cast<CURLcode (*)(CURL*, int, ...)>(&(curl_easy_setopt)));
    switch (argument.kind) {
    case ZTCurlOptionArgument::Kind::Long: return setopt(handle, option, argument.number);
    case ZTCurlOptionArgument::Kind::Pointer: return setopt(handle, option, argument.pointer);
    case ZTCurlOptionArgument::Kind::Function: return setopt(handle, option, argument.function);
    case ZTCurlOptionArgument::Kind::Offset: return setopt(handle, option, argument.offset);
    }
    return CURLE_UNKNOWN_OPTION;
}

CURLcode replacement_curl_easy_setopt(CURL* handle, int optionNumber, ...)
{
    auto option = static_cast<CURLoption>(optionNumber);
    va_list arguments;
    va_start(arguments, optionNumber);
    ZTCurlOptionArgument argument = readArgument(option, arguments);
    va_end(arguments);
    if (ZTHTTPCaptureSwitch::isIdle() || !ZTCurlHostOptions::isRemembered(option))
        return forwardOption(handle, option, argument);
    if (ZTCurlCapture::optionHeld(handle, option, argument))
        return CURLE_OK;
    CURLcode result = forwardOption(handle, option, argument);
    if (result == CURLE_OK)
        ZTCurlCapture::optionSet(handle, option, argument);
    return result;
}

CURLcode replacement_curl_easy_perform(CURL* handle)
{
    auto perform = previous(previous_curl_easy_perform, &curl_easy_perform);
    if (!ZTHTTPCaptureSwitch::isEnabled())
        return perform(handle);
    zentari::platform::rebind_symbols_for_new_images();
    std::shared_ptr<ZTCurlExchange> exchange = ZTCurlCapture::transferStarting(handle);
    CURLcode result = perform(handle);
    if (exchange)
        ZTCurlCapture::transferEnded(handle, result);
    return result;
}

void replacement_curl_easy_reset(CURL* handle)
{
    if (!ZTHTTPCaptureSwitch::isIdle())
        ZTCurlCapture::handleReset(handle);
    previous(previous_curl_easy_reset, &curl_easy_reset)(handle);
}

CURL* replacement_curl_easy_duphandle(CURL* handle)
{
    CURL* copy = previous(previous_curl_easy_duphandle, &curl_easy_duphandle)(handle);
    if (copy && !ZTHTTPCaptureSwitch::isIdle())
        ZTCurlCapture::handleCopied(handle, copy);
    return copy;
}

void replacement_curl_easy_cleanup(CURL* handle)
{
    if (!ZTHTTPCaptureSwitch::isIdle())
        ZTCurlCapture::handleCleanedUp(handle);
    previous(previous_curl_easy_cleanup, &curl_easy_cleanup)(handle);
}

CURLMcode replacement_curl_multi_add_handle(CURLM* multi, CURL* handle)
{
    auto add = previous(previous_curl_multi_add_handle, &curl_multi_add_handle);
    if (!ZTHTTPCaptureSwitch::isEnabled())
        return add(multi, handle);
    zentari::platform::rebind_symbols_for_new_images();
    std::shared_ptr<ZTCurlExchange> exchange = ZTCurlCapture::transferStarting(handle);
    CURLMcode result = add(multi, handle);
    if (result != CURLM_OK)
        ZTCurlCapture::transferNotStarted(handle, exchange);
    return result;
}

CURLMsg* replacement_curl_multi_info_read(CURLM* multi, int* queued)
{
    CURLMsg* message = previous(previous_curl_multi_info_read, &curl_multi_info_read)(multi, queued);
    if (message && message->msg == CURLMSG_DONE && ZTHTTPCaptureSwitch::exchangesUnderWay())
        ZTCurlCapture::transferEnded(message->easy_handle, message->data.result);
    return message;
}

CURLMcode replacement_curl_multi_remove_handle(CURLM* multi, CURL* handle)
{
    CURLMcode result = previous(previous_curl_multi_remove_handle, &curl_multi_remove_handle)(multi, handle);
    if (result == CURLM_OK && ZTHTTPCaptureSwitch::exchangesUnderWay())
        ZTCurlCapture::transferAbandoned(handle);
    return result;
}

CURLMcode forwardMultiOption(CURLM* multi, int option, const ZTCurlOptionArgument& argument)
{
    auto setopt = previous(previous_curl_multi_setopt, reinterpret_cast<CURLMcode (*)(CURLM*, int, ...)>(&(curl_multi_setopt)));
    switch (argument.kind) {
    case ZTCurlOptionArgument::Kind::Long: return setopt(multi, option, argument.number);
    case ZTCurlOptionArgument::Kind::Pointer: return setopt(multi, option, argument.pointer);
    case ZTCurlOptionArgument::Kind::Function: return setopt(multi, option, argument.function);
    case ZTCurlOptionArgument::Kind::Offset: return setopt(multi, option, argument.offset);
    }
    return CURLM_UNKNOWN_OPTION;
}

// The host's push callback is always put behind the capture's, whether capture is on or not: a
// transfer captured later on this multi handle would otherwise hand its callbacks to pushed streams.
CURLMcode replacement_curl_multi_setopt(CURLM* multi, int optionNumber, ...)
{
    va_list arguments;
    va_start(arguments, optionNumber);
    ZTCurlOptionArgument argument = readArgument(static_cast<CURLoption>(optionNumber), arguments);
    va_end(arguments);
    if (optionNumber == CURLMOPT_PUSHDATA) {
        ZTCurlPushStreams::shared().setData(multi, argument.pointer);
        return CURLM_OK;
    }
    if (optionNumber != CURLMOPT_PUSHFUNCTION || !argument.function)
        return forwardMultiOption(multi, optionNumber, argument);
    ZTCurlOptionArgument function;
    function.kind = ZTCurlOptionArgument::Kind::Function;
    function.function = reinterpret_cast<void (*)()>(&ZTCurlPushStreams::onPush);
    ZTCurlOptionArgument data;
    data.kind = ZTCurlOptionArgument::Kind::Pointer;
    data.pointer = multi;
    CURLMcode result = forwardMultiOption(multi, CURLMOPT_PUSHDATA, data);
    if (result == CURLM_OK)
        result = forwardMultiOption(multi, CURLMOPT_PUSHFUNCTION, function);
    if (result == CURLM_OK)
        ZTCurlPushStreams::shared().setFunction(multi, reinterpret_cast<curl_push_callback>(argument.function));
    return result;
}

CURLMcode replacement_curl_multi_cleanup(CURLM* multi)
{
    ZTCurlPushStreams::shared().forget(multi);
    return previous(previous_curl_multi_cleanup, &curl_multi_cleanup)(multi);
}

template <typename Function>
zentari::platform::rebinding_record record(const char* name, Function replacement, Function& previousSlot)
{
    return {name, reinterpret_cast<void*>(replacement), reinterpret_cast<void**>(&previousSlot), nullptr};
}

bool registerRebindings()
{
    zentari::platform::exclude_image_containing(reinterpret_cast<const void*>(&registerRebindings));
    ZTHTTPCaptureSwitch::setChangeObserver(&ZTCurlCapture::switched);
    zentari::platform::rebinding_record records[] = {
        record("curl_easy_init", &replacement_curl_easy_init, previous_curl_easy_init),
        record("curl_easy_setopt", &replacement_curl_easy_setopt, previous_curl_easy_setopt),
        record("curl_easy_perform", &replacement_curl_easy_perform, previous_curl_easy_perform),
        record("curl_easy_reset", &replacement_curl_easy_reset, previous_curl_easy_reset),
        record("curl_easy_duphandle", &replacement_curl_easy_duphandle, previous_curl_easy_duphandle),
        record("curl_easy_cleanup", &replacement_curl_easy_cleanup, previous_curl_easy_cleanup),
        record("curl_multi_add_handle", &replacement_curl_multi_add_handle, previous_curl_multi_add_handle),
        record("curl_multi_remove_handle", &replacement_curl_multi_remove_handle, previous_curl_multi_remove_handle),
        record("curl_multi_info_read", &replacement_curl_multi_info_read, previous_curl_multi_info_read),
        record("curl_multi_setopt", &replacement_curl_multi_setopt, previous_curl_multi_setopt),
        record("curl_multi_cleanup", &replacement_curl_multi_cleanup, previous_curl_multi_cleanup),
    };
    if (zentari::platform::rebind_symbols(records, std::size(records)) == 0)
        return true;
    ZT_LOG(ZTLogLevel::Error, "HTTP-MONITOR", "Failed to rebind libcurl functions");
    return false;
}

}  // namespace

bool ZTCurlHooks::install()
{
    static const bool installed = registerRebindings();
    return installed;
}

std::vector<std::string> ZTCurlHooks::reboundImages()
{
    std::vector<std::string> images = zentari::platform::images_importing("curl_easy_perform");
    for (std::string& image : zentari::platform::images_importing("curl_multi_add_handle"))
        if (std::find(images.begin(), images.end(), image) == images.end())
            images.push_back(std::move(image));
    return images;
}

void ZTCurlHooks::logReboundImagesOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::string list;
        for (const std::string& image : reboundImages())
            list += (list.empty() ? "" : ", ") + image;
        ZT_LOG(ZTLogLevel::Routine, "HTTP-MONITOR", "libcurl calls are captured in: %@", list.empty() ? std::string("no image") : list);
    });
}

namespace {

// Capture runs from load on, like the URL-loading hooks, until the facade or the HTTP monitor
// switches it off.
__attribute__((constructor)) void installCurlCapture()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!ZTEnvironment::injectionAllowed())
            return;
        if (ZTCurlHooks::install())
            ZTHTTPCaptureSwitch::setEnabled(true);
    });
}

}  // namespace
