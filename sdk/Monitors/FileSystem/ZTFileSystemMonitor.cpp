#include "Monitors/FileSystem/ZTFileSystemMonitor.h"

#include <filesystem>
#include <mutex>

#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Core/RequestHandling/ResponseSender/ZTStatusResponse.h"
#include "Monitors/FileSystem/ZTItemContentResponse.h"
#include "Monitors/FileSystem/ZTListResponse.h"
#include "Monitors/FileSystem/ZTSizeResponse.h"
#include "platform/system/Bundle.h"
#include "platform/system/StandardFolders.h"

using zentari::platform::Error;
using zentari::platform::Url;

namespace {

// A relative path is taken from the current folder; trailing slashes are dropped, except the root's.
Url fileURLWithPath(const std::string& path)
{
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        std::error_code failure;
        std::filesystem::path current = std::filesystem::current_path(failure);
        if (!failure)
            absolute = (current / path).string();
    }
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    return Url::fileUrl(absolute);
}

}  // namespace

std::optional<std::string> ZTFileSystemMonitor::monitorId()
{
    return ZT_FS_MONITOR;
}

void ZTFileSystemMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    auto errorFactory = std::make_shared<ZTFSErrorFactory>();
    auto driver = std::make_shared<ZTFSDriver>(std::make_shared<zentari::platform::FileManager>(), std::make_shared<ZTFSInfoProvider>(),
                                               errorFactory);
    initWithArguments(arguments, std::move(driver), std::move(errorFactory));
}

void ZTFileSystemMonitor::initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTFSDriver> fsDriver,
                                            std::shared_ptr<ZTFSErrorFactory> errorFactory, RootURLsProvider rootURLsProvider)
{
    ZTMonitor::initWithArguments(arguments);
    fsDriver_ = std::move(fsDriver);
    errorFactory_ = std::move(errorFactory);
    rootURLsProvider_ = std::move(rootURLsProvider);
    onRequestOnRequestQueue(&ZTFileSystemMonitor::handleListRequest);
    onRequestOnRequestQueue(&ZTFileSystemMonitor::handleSizeRequest);
    onRequestOnRequestQueue(&ZTFileSystemMonitor::handleRenameRequest);
    onRequestOnRequestQueue(&ZTFileSystemMonitor::handleDeleteRequest);
    onRequestOnRequestQueue(&ZTFileSystemMonitor::handleDownloadRequest);
    onRequestOnRequestQueue(&ZTFileSystemMonitor::handleMakeDirectoryRequest);
    onRequestOnRequestQueue(&ZTFileSystemMonitor::handleUploadRequest);
}

std::vector<Url> ZTFileSystemMonitor::rootURLs() const
{
    if (rootURLsProvider_)
        return rootURLsProvider_();
    return {Url::fileUrl(zentari::platform::StandardFolders::home()), Url::fileUrl(zentari::platform::Bundle::mainBundle().bundlePath())};
}

bool ZTFileSystemMonitor::verifyRequest(const ZTRequestValidation& request, const std::vector<std::string>& fields,
                                        Error* error) const
{
    for (const auto& field : fields) {
        if (!request.hasValueForField(field)) {
            errorFactory_->errorWithCode(ZTFSErrorRequestInvalid, error);
            return false;
        }
    }
    return true;
}

void ZTFileSystemMonitor::handleListRequest(const std::shared_ptr<ZTListDirectoryRequest>& request)
{
    if (!assertRequestIsValid(*request))
        return;
    if (*request->path() == "/") {
        respond(std::make_shared<ZTListResponse>(rootItems()), *request);
        return;
    }
    Error error;
    if (auto items = fsDriver_->list(fileURLWithPath(*request->path()), &error))
        respond(std::make_shared<ZTListResponse>(std::move(*items)), *request);
    else
        respondWithError(error, *request);
}

std::vector<std::shared_ptr<ZTFileSystemItem>> ZTFileSystemMonitor::rootItems() const
{
    std::vector<std::shared_ptr<ZTFileSystemItem>> items;
    for (const auto& url : rootURLs()) {
        if (auto item = fsDriver_->itemForURL(url, nullptr))
            items.push_back(std::move(item));
    }
    return items;
}

void ZTFileSystemMonitor::handleSizeRequest(const std::shared_ptr<ZTGetSizeRequest>& request)
{
    if (!assertRequestIsValid(*request))
        return;
    Error error;
    if (auto size = fsDriver_->size(fileURLWithPath(*request->path()), &error))
        respond(std::make_shared<ZTSizeResponse>(*size), *request);
    else
        respondWithError(error, *request);
}

void ZTFileSystemMonitor::handleRenameRequest(const std::shared_ptr<ZTRenameRequest>& request)
{
    if (!assertRequestIsValid(*request))
        return;
    Error error;
    if (fsDriver_->rename(fileURLWithPath(*request->path()), *request->name(), &error))
        respond(ZTStatusResponse::successResponse(), *request);
    else
        respondWithError(error, *request);
}

void ZTFileSystemMonitor::handleDeleteRequest(const std::shared_ptr<ZTDeleteRequest>& request)
{
    if (!assertRequestIsValid(*request))
        return;
    Error error;
    if (fsDriver_->remove(fileURLWithPath(*request->path()), &error))
        respond(ZTStatusResponse::successResponse(), *request);
    else
        respondWithError(error, *request);
}

void ZTFileSystemMonitor::handleDownloadRequest(const std::shared_ptr<ZTDownloadRequest>& request)
{
    if (!assertRequestIsValid(*request))
        return;
    Error error;
    if (auto content = fsDriver_->content(fileURLWithPath(*request->path()), &error))
        respond(std::make_shared<ZTItemContentResponse>(std::move(*content)), *request);
    else
        respondWithError(error, *request);
}

void ZTFileSystemMonitor::handleMakeDirectoryRequest(const std::shared_ptr<ZTMakeDirectoryRequest>& request)
{
    if (!assertRequestIsValid(*request))
        return;
    Url url = fileURLWithPath(*request->path());
    Error error;
    bool made = fsDriver_->makeDirectoryAt(url, &error);
    respondWithCreatedItem(made, error, url, *request);
}

void ZTFileSystemMonitor::handleUploadRequest(const std::shared_ptr<ZTUploadRequest>& request)
{
    if (!assertRequestIsValid(*request))
        return;
    Url url = fileURLWithPath(*request->path());
    Error error;
    bool saved = fsDriver_->save(*request->content(), url, &error);
    respondWithCreatedItem(saved, error, url, *request);
}

void ZTFileSystemMonitor::respondWithCreatedItem(bool created, const Error& operationError, const Url& url,
                                                 const ZTRequest& request)
{
    Error lookupError;
    auto item = fsDriver_->itemForURL(url, &lookupError);
    if (!created)
        respondWithError(operationError, request);
    else if (item)
        respond(std::move(item), request);
    else
        respondWithError(lookupError, request);
}

void ZTFileSystemMonitor::respond(std::shared_ptr<const ZTSerializable> object, const ZTRequest& request)
{
    if (auto sender = responseSender())
        sender->respondWithObject(std::move(object), request);
}

void ZTFileSystemMonitor::respondWithError(const Error& error, const ZTRequest& request)
{
    if (auto sender = errorSender())
        sender->respondWithError(error, request);
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerFileSystemMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTFileSystemMonitor>()); });
}

}  // namespace
