#include "Monitors/SQLite/SearchProcessor/ZTSearchProcessor.h"

#include <filesystem>
#include <system_error>

#include "Core/Environment/Logger/ZTLogger.h"
#include "platform/system/Bundle.h"
#include "platform/system/StandardFolders.h"

namespace fs = std::filesystem;

namespace {

void logEnumeratorError(const fs::path& path, const std::error_code& error)
{
    ZT_LOG(ZTLogLevel::Routine, "SQLITE-MONITOR", "Search processor enumerator error:%@", path.string() + ": " + error.message());
}

void enterFolder(const fs::path& folder, std::vector<fs::directory_iterator>& folders)
{
    std::error_code failure;
    fs::directory_iterator entries(folder, failure);
    if (failure)
        logEnumeratorError(folder, failure);
    else
        folders.push_back(std::move(entries));
}

bool hasOneOfExtensions(const fs::path& path, const std::set<std::string>& fileExtensions)
{
    std::string extension = path.extension().string();
    return extension.size() > 1 && fileExtensions.count(extension.substr(1)) > 0;
}

}  // namespace

std::vector<std::string> ZTSearchProcessor::defaultRoots()
{
    return {zentari::platform::Bundle::mainBundle().bundlePath(), zentari::platform::StandardFolders::home()};
}

const std::set<std::string>& ZTSearchProcessor::databaseExtensions()
{
    // Never destroyed: a discovery may still walk folders on the monitor's queue while the process exits.
    static const auto* extensions = new std::set<std::string>{"db", "sqlite", "sqlite2", "sqlite3", "sqlitedb", "db3"};
    return *extensions;
}

ZTSearchProcessor::ZTSearchProcessor(std::shared_ptr<ZTDatabasePathMapper> pathMapper, std::vector<std::string> roots)
    : pathMapper_(std::move(pathMapper)), roots_(std::move(roots))
{
}

std::vector<std::shared_ptr<ZTDatabaseInfo>> ZTSearchProcessor::listDatabases()
{
    std::vector<std::shared_ptr<ZTDatabaseInfo>> databases;
    for (const std::string& root : roots_) {
        std::vector<std::shared_ptr<ZTDatabaseInfo>> found = listDatabasesAtPath(root);
        databases.insert(databases.end(), found.begin(), found.end());
    }
    return databases;
}

std::vector<std::shared_ptr<ZTDatabaseInfo>> ZTSearchProcessor::listDatabasesAtPath(const std::string& root)
{
    std::optional<std::vector<std::string>> paths = searchFilesInDirectory(root, databaseExtensions());
    return paths ? pathMapper_->databasesInfoFromPathes(*paths) : std::vector<std::shared_ptr<ZTDatabaseInfo>>{};
}

// Each folder is read on its own, so a folder that vanishes or cannot be read while the walk runs
// is logged and costs only itself (a recursive iterator ends the whole walk at its first error).
// Links are not followed into folders, so the walk ends also with a link loop below the root.
std::optional<std::vector<std::string>> ZTSearchProcessor::searchFilesInDirectory(const std::string& root,
                                                                                  const std::set<std::string>& fileExtensions,
                                                                                  zentari::platform::Error* error) const
{
    std::error_code failure;
    fs::path resolvedRoot = fs::canonical(root, failure);
    std::vector<fs::directory_iterator> folders;
    if (!failure)
        folders.emplace_back(resolvedRoot, failure);
    if (failure) {
        if (error)
            *error = zentari::platform::Error::posix(failure.value());
        return std::nullopt;
    }
    std::vector<std::string> paths;
    while (!folders.empty()) {
        if (folders.back() == fs::directory_iterator()) {
            folders.pop_back();
            continue;
        }
        fs::directory_entry entry = *folders.back();
        folders.back().increment(failure);
        if (failure) {
            logEnumeratorError(entry.path().parent_path(), failure);
            failure.clear();
            folders.back() = fs::directory_iterator();
        }
        bool isDirectory = entry.is_directory(failure);
        if (failure) {
            logEnumeratorError(entry.path(), failure);
            failure.clear();
            continue;
        }
        if (isDirectory) {
            if (!entry.is_symlink(failure) && !failure)
                enterFolder(entry.path(), folders);
            failure.clear();
            continue;
        }
        if (!hasOneOfExtensions(entry.path(), fileExtensions))
            continue;
        fs::path resolved = fs::canonical(entry.path(), failure);
        if (failure) {
            failure.clear();
            continue;
        }
        paths.push_back(resolved.string());
    }
    return paths;
}
