#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/values/Error.h"

// The outcome of one statement: its column names and rows of cell texts, or the error that stopped it.
struct ZTSQLiteExecutionQueryInfo {
    bool queryFailed = false;
    std::optional<zentari::platform::Error> error;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};
