#pragma once

#include <memory>
#include <vector>

#include "Core/ObjectMapping/ZTModel.h"
#include "Monitors/SQLite/SearchProcessor/ZTDatabaseInfo.h"

// The answer of "sqlite.get-databases": {"databases": [...]} in discovery order.
class ZTSQLiteGetDatabasesResponse final : public ZTModel<ZTSQLiteGetDatabasesResponse, "ZTSQLiteGetDatabasesResponse"> {
public:
    ZTSQLiteGetDatabasesResponse() = default;
    explicit ZTSQLiteGetDatabasesResponse(std::vector<std::shared_ptr<ZTDatabaseInfo>> databases) : databases(std::move(databases)) {}

    static ZTEKObjectMapping objectMapping();

    std::vector<std::shared_ptr<ZTDatabaseInfo>> databases;
};
