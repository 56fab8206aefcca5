#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/values/Error.h"
#include "platform/values/Url.h"

namespace zentari::platform {

// The file a download is written to: readable by its owner alone (0600), in a folder of its own
// under the temporary folder that no one else may enter (0700), since a download may hold whatever
// the host fetched. Both go when the object does, whichever way the download ended.
class URLDownloadFile {
public:
    // Nil, with the reason in `error`, when the folder or the file cannot be made.
    static std::unique_ptr<URLDownloadFile> create(Error* error = nullptr);
    ~URLDownloadFile();
    URLDownloadFile(const URLDownloadFile&) = delete;
    URLDownloadFile& operator=(const URLDownloadFile&) = delete;

    // Appends the bytes; false (and the error) when the write fails.
    bool append(const uint8_t* data, size_t size, Error* error = nullptr);
    // Closes the file for writing, so that readers see everything appended.
    void close();
    int64_t size() const { return size_; }
    const std::string& path() const { return path_; }
    Url url() const { return Url::fileUrl(path_); }

private:
    URLDownloadFile(std::string folder, std::string path, int fd) : folder_(std::move(folder)), path_(std::move(path)), fd_(fd) {}

    std::string folder_;
    std::string path_;
    int fd_ = -1;
    int64_t size_ = 0;
};

}  // namespace zentari::platform
