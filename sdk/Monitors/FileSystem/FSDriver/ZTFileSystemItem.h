#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Url.h"

// One file or folder as the service sees it. What could not be found out stays nil.
class ZTFileSystemItem final : public ZTModel<ZTFileSystemItem, "ZTFileSystemItem"> {
public:
    ZTFileSystemItem() = default;
    // The path and the last path component of the URL.
    explicit ZTFileSystemItem(const zentari::platform::Url& url);

    static ZTEKObjectMapping objectMapping();

    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }
    bool isDirectory() const { return isDirectory_; }
    void setDirectory(bool isDirectory) { isDirectory_ = isDirectory; }
    // Milliseconds since 1970.
    const std::optional<double>& createdDate() const { return createdDate_; }
    void setCreatedDate(std::optional<double> date) { createdDate_ = date; }
    const std::optional<double>& modifiedDate() const { return modifiedDate_; }
    void setModifiedDate(std::optional<double> date) { modifiedDate_ = date; }
    // Allocated bytes.
    const std::optional<uint64_t>& size() const { return size_; }
    void setSize(std::optional<uint64_t> size) { size_ = size; }
    const std::optional<std::string>& permissions() const { return permissions_; }
    void setPermissions(std::optional<std::string> permissions) { permissions_ = std::move(permissions); }

private:
    bool isDirectory_ = false;
    std::string name_;
    std::string path_;
    std::optional<double> createdDate_;
    std::optional<double> modifiedDate_;
    std::optional<uint64_t> size_;
    std::optional<std::string> permissions_;
};
