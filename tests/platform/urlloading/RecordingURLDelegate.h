#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/standins/urlloading/URLConnection.h"
#include "platform/standins/urlloading/URLLoadingDelegates.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLResponse.h"
#include "platform/standins/urlloading/URLSession.h"

namespace zt::test {

// The delegate methods a test delegate class implements.
enum DelegateMethod : unsigned {
    kRedirect = 1 << 0,
    kResponse = 1 << 1,
    kData = 1 << 2,
    kBecome = 1 << 3,
    kDownload = 1 << 4,  // didFinishDownloadingToURL and didWriteData
    kMetrics = 1 << 5,
    kComplete = 1 << 6,
    kConnection = 1 << 7,  // every connection method
    kAllSession = kRedirect | kResponse | kData | kBecome | kDownload | kMetrics | kComplete,
};

// What one load told its delegate or handler, in order: a line per call, consecutive "data" and
// "write" lines folded into one. The body received and the download file seen are kept too.
class URLCallLog {
public:
    void add(const std::string& line)
    {
        std::lock_guard lock(mutex_);
        if (!(line == "data" || line == "write" || line == "conn-data") || lines_.empty() || lines_.back() != line)
            lines_.push_back(line);
        changed_.notify_all();
    }
    void addBody(const zentari::platform::Bytes& data)
    {
        std::lock_guard lock(mutex_);
        body_.append(data.begin(), data.end());
    }
    void end(const std::string& line)
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        ended_++;
        changed_.notify_all();
    }
    bool waitForEnd(int count = 1)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return ended_ >= count; });
    }
    bool waitForLine(const std::string& line)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
        });
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::string body() const
    {
        std::lock_guard lock(mutex_);
        return body_;
    }
    int ended() const
    {
        std::lock_guard lock(mutex_);
        return ended_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::string body_;
    int ended_ = 0;
};

// The permissions of a path ("0600"), "gone" when it does not exist.
inline std::string modeOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return "gone";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(info.st_mode & 07777));
    return text;
}

inline std::string folderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// A host delegate: its class implements the chosen methods, each logging its call. Its answers
// (to a redirect, to a response) and a hook at the first piece of the body are settings.
class RecordingURLDelegate : public zentari::platform::runtime::Object {
public:
    using Id = zentari::platform::runtime::Id;
    using Delegates = zentari::platform::URLLoadingDelegates;

    std::shared_ptr<URLCallLog> log = std::make_shared<URLCallLog>();
    bool followsRedirects = true;
    int64_t disposition = Delegates::DispositionAllow;
    bool cancelsFirstWillSend = false;
    std::function<void(const Id& taskOrConnection)> atFirstData;
    // The files handed over, for the check that they are removed.
    std::vector<std::string> files;
    // What each didWriteData call said: bytes written, total written, total expected.
    struct WriteProgress {
        int64_t written;
        int64_t totalWritten;
        int64_t totalExpected;
    };
    std::vector<WriteProgress> writes;

    static std::shared_ptr<RecordingURLDelegate> make(unsigned methods)
    {
        return zentari::platform::runtime::makeObject<RecordingURLDelegate>(classFor(methods));
    }

    static zentari::platform::runtime::Class* classFor(unsigned methods)
    {
        static std::mutex mutex;
        static std::map<unsigned, zentari::platform::runtime::Class*> classes;
        std::lock_guard lock(mutex);
        auto& cls = classes[methods];
        if (!cls)
            cls = build(methods);
        return cls;
    }

private:
    static RecordingURLDelegate* self(zentari::platform::runtime::Object* object) { return static_cast<RecordingURLDelegate*>(object); }

    void firstData(const Id& owner)
    {
        if (atFirstData && !sawData_.exchange(true))
            atFirstData(owner);
    }

    static std::string errorText(const std::optional<zentari::platform::Error>& error)
    {
        return error ? " " + std::to_string(error->code()) : "";
    }

    static zentari::platform::runtime::Class* build(unsigned methods)
    {
        using namespace zentari::platform;
        using runtime::Object;
        runtime::ClassBuilder builder("RecordingURLDelegate" + std::to_string(methods), runtime::rootClass());
        builder.instancesOf<RecordingURLDelegate>();
        if (methods & kRedirect)
            builder.instanceMethod(Delegates::TaskWillPerformHTTPRedirection::kSelector,
                                   [](Object* object, const Id&, const Id&, const Id& response, const Id& request,
                                      const Delegates::RedirectHandler& handler) {
                                       self(object)->log->add("redirect " + std::to_string(URLResponse::from(response)->statusCode()));
                                       handler(self(object)->followsRedirects ? request : nullptr);
                                   });
        if (methods & kResponse)
            builder.instanceMethod(Delegates::DataTaskDidReceiveResponse::kSelector,
                                   [](Object* object, const Id&, const Id&, const Id& response, const Delegates::DispositionHandler& handler) {
                                       self(object)->log->add("response " + std::to_string(URLResponse::from(response)->statusCode()));
                                       handler(self(object)->disposition);
                                   });
        if (methods & kData)
            builder.instanceMethod(Delegates::DataTaskDidReceiveData::kSelector,
                                   [](Object* object, const Id&, const Id& task, const Bytes& data) {
                                       self(object)->log->add("data");
                                       self(object)->log->addBody(data);
                                       self(object)->firstData(task);
                                   });
        if (methods & kBecome)
            builder.instanceMethod(Delegates::DataTaskDidBecomeDownloadTask::kSelector,
                                   [](Object* object, const Id&, const Id&, const Id& downloadTask) {
                                       self(object)->log->add(downloadTask && downloadTask->className() == "NSURLSessionDownloadTask"
                                                                  ? "become"
                                                                  : "become without a download task");
                                   });
        if (methods & kDownload) {
            builder.instanceMethod(Delegates::DidWriteData::kSelector,
                                   [](Object* object, const Id&, const Id& task, int64_t written, int64_t totalWritten,
                                      int64_t totalExpected) {
                                       self(object)->writes.push_back({written, totalWritten, totalExpected});
                                       self(object)->log->add("write");
                                       self(object)->firstData(task);
                                   });
            builder.instanceMethod(Delegates::DidFinishDownloadingToURL::kSelector,
                                   [](Object* object, const Id&, const Id&, const Url& location) {
                                       std::string path = location.path();
                                       self(object)->files.push_back(path);
                                       struct stat info {};
                                       ::stat(path.c_str(), &info);
                                       self(object)->log->add("downloaded " + std::to_string(info.st_size) + " " + modeOf(path) + " in " +
                                                              modeOf(folderOf(path)));
                                   });
        }
        if (methods & kMetrics)
            builder.instanceMethod(Delegates::TaskDidFinishCollectingMetrics::kSelector,
                                   [](Object* object, const Id&, const Id&, const URLSessionTaskMetrics& metrics) {
                                       self(object)->log->add("metrics " + std::to_string(metrics.transactionMetrics.size()));
                                   });
        if (methods & kComplete)
            builder.instanceMethod(Delegates::TaskDidCompleteWithError::kSelector,
                                   [](Object* object, const Id&, const Id&, const std::optional<Error>& error) {
                                       self(object)->log->end("complete" + errorText(error));
                                   });
        if (methods & kConnection) {
            builder.instanceMethod(Delegates::ConnectionWillSendRequest::kSelector,
                                   [](Object* object, const Id&, const Id& request, const Id& redirectResponse) -> Id {
                                       auto* delegate = self(object);
                                       if (!redirectResponse) {
                                           delegate->log->add("will-send first");
                                           return delegate->cancelsFirstWillSend ? nullptr : request;
                                       }
                                       delegate->log->add("will-send " + std::to_string(URLResponse::from(redirectResponse)->statusCode()));
                                       return delegate->followsRedirects ? request : nullptr;
                                   });
            builder.instanceMethod(Delegates::ConnectionDidReceiveResponse::kSelector, [](Object* object, const Id&, const Id& response) {
                self(object)->log->add("conn-response " + std::to_string(URLResponse::from(response)->statusCode()));
            });
            builder.instanceMethod(Delegates::ConnectionDidReceiveData::kSelector, [](Object* object, const Id& connection, const Bytes& data) {
                self(object)->log->add("conn-data");
                self(object)->log->addBody(data);
                self(object)->firstData(connection);
            });
            builder.instanceMethod(Delegates::ConnectionDidFinishLoading::kSelector,
                                   [](Object* object, const Id&) { self(object)->log->end("conn-finish"); });
            builder.instanceMethod(Delegates::ConnectionDidFailWithError::kSelector, [](Object* object, const Id&, const Error& error) {
                self(object)->log->end("conn-fail " + std::to_string(error.code()));
            });
        }
        return builder.registerClass();
    }

    std::atomic<bool> sawData_{false};
};

}  // namespace zt::test
