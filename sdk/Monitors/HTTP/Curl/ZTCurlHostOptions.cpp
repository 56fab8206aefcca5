#include "Monitors/HTTP/Curl/ZTCurlHostOptions.h"

#include <cctype>

ZTCurlOptionArgument::Kind ZTCurlOptionArgument::kindOf(CURLoption option)
{
    switch (option / 10000 * 10000) {
    case CURLOPTTYPE_LONG: return Kind::Long;
    case CURLOPTTYPE_FUNCTIONPOINT: return Kind::Function;
    case CURLOPTTYPE_OFF_T: return Kind::Offset;
    default: return Kind::Pointer;
    }
}

bool ZTCurlHostOptions::isReplaced(CURLoption option)
{
    switch (option) {
    case CURLOPT_WRITEFUNCTION:
    case CURLOPT_WRITEDATA:
    case CURLOPT_READFUNCTION:
    case CURLOPT_READDATA:
    case CURLOPT_HEADERFUNCTION:
    case CURLOPT_HEADERDATA:
    case CURLOPT_DEBUGFUNCTION:
    case CURLOPT_DEBUGDATA:
    case CURLOPT_VERBOSE: return true;
    default: return false;
    }
}

bool ZTCurlHostOptions::isRemembered(CURLoption option)
{
    return isReplaced(option) || option == CURLOPT_STDERR || option == CURLOPT_URL || option == CURLOPT_CURLU;
}

void ZTCurlHostOptions::take(CURLoption option, const ZTCurlOptionArgument& argument)
{
    switch (option) {
    case CURLOPT_WRITEFUNCTION: writeFunction = reinterpret_cast<curl_write_callback>(argument.function); break;
    case CURLOPT_WRITEDATA: writeData = argument.pointer; break;
    case CURLOPT_READFUNCTION: readFunction = reinterpret_cast<curl_read_callback>(argument.function); break;
    case CURLOPT_READDATA: readData = argument.pointer; break;
    case CURLOPT_HEADERFUNCTION: headerFunction = reinterpret_cast<curl_write_callback>(argument.function); break;
    case CURLOPT_HEADERDATA: headerData = argument.pointer; break;
    case CURLOPT_DEBUGFUNCTION: debugFunction = reinterpret_cast<curl_debug_callback>(argument.function); break;
    case CURLOPT_DEBUGDATA: debugData = argument.pointer; break;
    case CURLOPT_VERBOSE: verbose = argument.number; break;
    // libcurl goes back to standard error when given none.
    case CURLOPT_STDERR: errorStream = argument.pointer ? static_cast<FILE*>(argument.pointer) : stderr; break;
    case CURLOPT_URL:
        url = argument.pointer ? std::optional<std::string>(static_cast<const char*>(argument.pointer)) : std::nullopt;
        break;
    case CURLOPT_CURLU: urlHandle = static_cast<CURLU*>(argument.pointer); break;
    default: break;
    }
}

// libcurl prefers a URL handle over the URL text when both are set.
std::optional<std::string> ZTCurlHostOptions::startURL() const
{
    if (urlHandle) {
        char* text = nullptr;
        if (curl_url_get(urlHandle, CURLUPART_URL, &text, 0) != CURLUE_OK || !text)
            return std::nullopt;
        std::string result = text;
        curl_free(text);
        return result;
    }
    return url;
}

bool ZTCurlHostOptions::isHTTP() const
{
    std::optional<std::string> start = startURL();
    if (!start)
        return false;
    std::string scheme;
    for (char c : start->substr(0, start->find("://")))
        scheme.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return start->find("://") != std::string::npos && (scheme == "http" || scheme == "https");
}
