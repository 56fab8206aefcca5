#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/http/HttpRequest.h"
#include "platform/standins/runtime/Object.h"
#include "platform/standins/urlloading/URLDownloadFile.h"
#include "platform/standins/urlloading/URLLoad.h"
#include "platform/standins/urlloading/URLSession.h"
#include "platform/standins/urlloading/URLSessionTask.h"

namespace zentari::platform {

// What one session task does while it runs, on its session's delegate queue: the load, the
// delegate's calls (or the completion handler's), the body gathered for a handler and the file a
// download goes to. A data task that becomes a download hands its run to the download task.
class URLSessionTaskRun : public std::enable_shared_from_this<URLSessionTaskRun> {
public:
    using Id = runtime::Id;
    enum class Mode { Data, Download };

    struct Setup {
        std::shared_ptr<URLSession> session;
        Mode mode = Mode::Data;
        // The exchange to make, an upload's body included.
        HttpRequest request;
        double timeoutInterval = 60;
        // An upload's body travels beside its request, never in it.
        bool isUpload = false;
        URLSession::DataTaskCompletionHandler dataHandler;
        URLSession::DownloadTaskCompletionHandler downloadHandler;
    };

    static std::shared_ptr<URLSessionTaskRun> make(Setup setup);
    // Binds the run to its first task (not held until it starts).
    void attach(const std::shared_ptr<URLSessionTask>& task);

    void start();
    void suspend();
    void resume();
    void cancel();

private:
    explicit URLSessionTaskRun(Setup setup);

    bool hasHandler() const { return bool(setup_.dataHandler) || bool(setup_.downloadHandler); }
    // The task now running, held strongly from its start to its completion.
    std::shared_ptr<URLSessionTask> task();
    void hold();
    Id requestObject(const HttpRequest& request) const;
    HttpRequest withUploadBody(HttpRequest next, const HttpRequest& proposed) const;

    // On the delegate queue.
    bool redirect(const HttpResponse& response, const HttpRequest& proposed, URLLoad::RedirectDecision decide);
    void followed(const HttpRequest& request);
    bool response(const HttpResponse& response, URLLoad::ResponseDecision decide);
    void becomeDownload();
    void data(Bytes data);
    void completed(const std::optional<Error>& loadError, URLSessionTaskMetrics metrics);
    void callHandler(const std::optional<Error>& error);

    Setup setup_;
    std::shared_ptr<URLLoad> load_;

    std::mutex mutex_;
    std::weak_ptr<URLSessionTask> task_;
    std::shared_ptr<URLSessionTask> running_;

    // Queue only.
    Bytes body_;
    std::unique_ptr<URLDownloadFile> file_;
    std::optional<Error> fileError_;
    int64_t expectedLength_ = -1;
};

}  // namespace zentari::platform
