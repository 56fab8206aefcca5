#pragma once

#include <string>
#include <vector>

#include "Core/ObjectMapping/ZTModel.h"

// The answer of "sqlite.exec-query": {"columns": [names], "rows": [[cell texts]]}, both always written.
class ZTSQLiteExecQueryResponse final : public ZTModel<ZTSQLiteExecQueryResponse, "ZTSQLiteExecQueryResponse"> {
public:
    ZTSQLiteExecQueryResponse() = default;
    ZTSQLiteExecQueryResponse(std::vector<std::vector<std::string>> rows, std::vector<std::string> columns)
        : columns(std::move(columns)), rows(std::move(rows)) {}

    static ZTEKObjectMapping objectMapping();

    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};
