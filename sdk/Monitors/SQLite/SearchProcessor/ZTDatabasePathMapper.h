#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/Utilities/ZTCounter.h"
#include "Monitors/SQLite/SearchProcessor/ZTDatabaseInfo.h"

// Gives every database path a stable id (1, 2, 3, ... in the order paths are first seen, for the
// mapper's lifetime) and a display name: the path less the first folder of the prefix list that
// holds it.
class ZTDatabasePathMapper {
public:
    // The user's Documents, Caches, Library (~/.local), Applications (~/.local/share/applications)
    // and Application Support (the XDG data folder) folders, then the main bundle's.
    static std::vector<std::string> defaultNamePrefixes();

    explicit ZTDatabasePathMapper(std::shared_ptr<ZTCounter> sequenceIDGenerator,
                                  std::vector<std::string> namePrefixes = defaultNamePrefixes());

    std::vector<std::shared_ptr<ZTDatabaseInfo>> databasesInfoFromPathes(const std::vector<std::string>& paths);
    std::string nameForDatabaseAtPath(const std::string& path) const;

private:
    std::string identifierForPath(const std::string& path);

    std::shared_ptr<ZTCounter> sequenceIDGenerator_;
    std::vector<std::string> namePrefixes_;
    std::mutex mutex_;
    std::map<std::string, int32_t> databasesIDs_;
};
