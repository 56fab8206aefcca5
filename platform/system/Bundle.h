#pragma once

#include <optional>
#include <string>

#include "platform/values/Map.h"

namespace zentari::platform {

// A folder of an executable or a library, with its info dictionary ("Info.plist" in that folder).
class Bundle {
public:
    // The folder of the running executable.
    static const Bundle& mainBundle();
    // The folder of the loaded image that holds the given address (a function of that library).
    static Bundle containingAddress(const void* address);
    explicit Bundle(std::string path);

    const std::string& bundlePath() const { return path_; }
    // The contents of Info.plist; empty when the file is missing or unreadable.
    const Map& infoDictionary() const { return info_; }
    const Value& objectForInfoDictionaryKey(std::string_view key) const { return info_.get(key); }
    // "<bundle>/<name>.<extension>" when that file exists.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& extension) const;

private:
    std::string path_;
    Map info_;
};

}  // namespace zentari::platform
