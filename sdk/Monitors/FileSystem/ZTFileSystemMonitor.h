#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/FileSystem/FSDriver/ZTFSDriver.h"
#include "Monitors/FileSystem/FSDriver/ZTFSErrorFactory.h"
#include "Monitors/FileSystem/ZTDeleteRequest.h"
#include "Monitors/FileSystem/ZTDownloadRequest.h"
#include "Monitors/FileSystem/ZTGetSizeRequest.h"
#include "Monitors/FileSystem/ZTListDirectoryRequest.h"
#include "Monitors/FileSystem/ZTMakeDirectoryRequest.h"
#include "Monitors/FileSystem/ZTRenameRequest.h"
#include "Monitors/FileSystem/ZTUploadRequest.h"
#include "platform/values/Url.h"

// Lets the service browse, measure, read, rename, delete, create and upload the files the process
// can reach. It sends no events; its requests are answered whenever it is loaded, also while stopped.
class ZTFileSystemMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTFileSystemMonitor";
    // The folders listed for the path "/".
    using RootURLsProvider = std::function<std::vector<zentari::platform::Url>()>;

    static std::optional<std::string> monitorId();

    // With a driver over the real file system.
    void initWithArguments(const zentari::platform::Array& arguments) override;
    // Without a provider, the roots are the home folder and the main bundle's folder.
    void initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTFSDriver> fsDriver,
                           std::shared_ptr<ZTFSErrorFactory> errorFactory, RootURLsProvider rootURLsProvider = nullptr);

    std::vector<zentari::platform::Url> rootURLs() const;

    void handleListRequest(const std::shared_ptr<ZTListDirectoryRequest>& request);
    void handleSizeRequest(const std::shared_ptr<ZTGetSizeRequest>& request);
    void handleRenameRequest(const std::shared_ptr<ZTRenameRequest>& request);
    void handleDeleteRequest(const std::shared_ptr<ZTDeleteRequest>& request);
    void handleDownloadRequest(const std::shared_ptr<ZTDownloadRequest>& request);
    void handleMakeDirectoryRequest(const std::shared_ptr<ZTMakeDirectoryRequest>& request);
    void handleUploadRequest(const std::shared_ptr<ZTUploadRequest>& request);

    // True when the request holds every required field; otherwise answers 101 and returns false.
    template <class Request>
    bool assertRequestIsValid(const Request& request)
    {
        zentari::platform::Error error;
        if (verifyRequest(request, request.requiredFields(), &error))
            return true;
        respondWithError(error, request);
        return false;
    }
    bool verifyRequest(const ZTRequestValidation& request, const std::vector<std::string>& fields, zentari::platform::Error* error) const;

    const std::shared_ptr<ZTFSDriver>& fsDriver() const { return fsDriver_; }
    const std::shared_ptr<ZTFSErrorFactory>& errorFactory() const { return errorFactory_; }

private:
    std::vector<std::shared_ptr<ZTFileSystemItem>> rootItems() const;
    // Answers the new item, or the error of the operation that made it.
    void respondWithCreatedItem(bool created, const zentari::platform::Error& operationError, const zentari::platform::Url& url,
                                const ZTRequest& request);
    void respond(std::shared_ptr<const ZTSerializable> object, const ZTRequest& request);
    void respondWithError(const zentari::platform::Error& error, const ZTRequest& request);

    std::shared_ptr<ZTFSDriver> fsDriver_;
    std::shared_ptr<ZTFSErrorFactory> errorFactory_;
    RootURLsProvider rootURLsProvider_;
};
