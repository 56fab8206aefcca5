#include "platform/standins/urlloading/URLLoadingClasses.h"

#include "platform/standins/urlloading/URLConnection.h"
#include "platform/standins/urlloading/URLLoadingDelegates.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLResponse.h"
#include "platform/standins/urlloading/URLSession.h"
#include "platform/standins/urlloading/URLSessionConfiguration.h"
#include "platform/standins/urlloading/URLSessionTask.h"

namespace zentari::platform {

void URLLoadingClasses::registerAll()
{
    URLLoadingDelegates::connectionDelegate();
    URLLoadingDelegates::connectionDataDelegate();
    URLLoadingDelegates::sessionTaskDelegate();
    URLLoadingDelegates::sessionDataDelegate();
    URLLoadingDelegates::sessionDownloadDelegate();
    URLRequest::mutableRequestClass();
    URLResponse::httpResponseClass();
    URLSessionConfiguration::configurationClass();
    URLSessionTask::uploadTaskClass();
    URLSessionTask::downloadTaskClass();
    URLSession::sessionClass();
    URLConnection::connectionClass();
}

__attribute__((constructor)) static void registerURLLoadingClassesAtLoad()
{
    URLLoadingClasses::registerAll();
}

}  // namespace zentari::platform
