#pragma once

#include <string>
#include <vector>

#include "Core/ObjectMapping/ZTModel.h"

// A statement as it ran: {"sql": its text, "args": [] (parameters are never captured)}.
class ZTSQLiteQuery final : public ZTModel<ZTSQLiteQuery, "ZTSQLiteQuery"> {
public:
    ZTSQLiteQuery() = default;
    explicit ZTSQLiteQuery(std::string sql) : sql(std::move(sql)) {}

    static ZTEKObjectMapping objectMapping();

    std::string sql;
    std::vector<std::string> args;
};
