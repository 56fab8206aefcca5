#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Monitors/SQLite/SearchProcessor/ZTDatabasePathMapper.h"
#include "platform/values/Error.h"

// Finds the database files under the roots (the main bundle's folder, then the home folder) by
// their extensions, recursively, hidden files included.
class ZTSearchProcessor {
public:
    static std::vector<std::string> defaultRoots();
    static const std::set<std::string>& databaseExtensions();

    explicit ZTSearchProcessor(std::shared_ptr<ZTDatabasePathMapper> pathMapper, std::vector<std::string> roots = defaultRoots());

    // Every root's databases in root order; a database under two roots is listed twice.
    std::vector<std::shared_ptr<ZTDatabaseInfo>> listDatabases();
    std::vector<std::shared_ptr<ZTDatabaseInfo>> listDatabasesAtPath(const std::string& root);
    // Paths with symbolic links resolved, in walk order; nullopt when the root cannot be walked.
    std::optional<std::vector<std::string>> searchFilesInDirectory(const std::string& root, const std::set<std::string>& fileExtensions,
                                                                   zentari::platform::Error* error = nullptr) const;

private:
    std::shared_ptr<ZTDatabasePathMapper> pathMapper_;
    std::vector<std::string> roots_;
};
