#include "platform/urlloading/URLLoadingClasses.h"

#include "platform/urlloading/URLConnection.h"
#include "platform/urlloading/URLLoadingDelegates.h"
#include "platform/urlloading/URLRequest.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSession.h"
#include "platform/urlloading/URLSessionConfiguration.h"
#include "platform/urlloading/URLSessionTask.h"

namespace platform {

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

}  // namespace platform
