#include "Monitors/SQLite/SearchProcessor/ZTDatabasePathMapper.h"

#include <cstdlib>

#include "platform/system/Bundle.h"
#include "platform/system/StandardFolders.h"

std::vector<std::string> ZTDatabasePathMapper::defaultNamePrefixes()
{
    const std::string home = zentari::platform::StandardFolders::home();
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    return {zentari::platform::StandardFolders::documents(),
            zentari::platform::StandardFolders::caches(),
            home + "/.local",
            home + "/.local/share/applications",
            dataHome && *dataHome ? std::string(dataHome) : home + "/.local/share",
            zentari::platform::Bundle::mainBundle().bundlePath()};
}

ZTDatabasePathMapper::ZTDatabasePathMapper(std::shared_ptr<ZTCounter> sequenceIDGenerator, std::vector<std::string> namePrefixes)
    : sequenceIDGenerator_(std::move(sequenceIDGenerator)), namePrefixes_(std::move(namePrefixes))
{
}

std::vector<std::shared_ptr<ZTDatabaseInfo>> ZTDatabasePathMapper::databasesInfoFromPathes(const std::vector<std::string>& paths)
{
    std::vector<std::shared_ptr<ZTDatabaseInfo>> infos;
    for (const std::string& path : paths)
        infos.push_back(std::make_shared<ZTDatabaseInfo>(nameForDatabaseAtPath(path), identifierForPath(path), path));
    return infos;
}

std::string ZTDatabasePathMapper::identifierForPath(const std::string& path)
{
    std::lock_guard lock(mutex_);
    auto known = databasesIDs_.find(path);
    if (known == databasesIDs_.end())
        known = databasesIDs_.emplace(path, sequenceIDGenerator_->increment()).first;
    return std::to_string(known->second);
}

// A prefix counts only as a whole folder: "/home/u/Documents2/x.db" is not inside "/home/u/Documents".
std::string ZTDatabasePathMapper::nameForDatabaseAtPath(const std::string& path) const
{
    for (std::string prefix : namePrefixes_) {
        while (prefix.size() > 1 && prefix.back() == '/')
            prefix.pop_back();
        if (!prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/')
            return path.substr(prefix.size());
    }
    return path;
}
