#pragma once

#include <string>

#include "Core/ObjectMapping/ZTModel.h"

// One discovered database: {"name": display name, "path": file path, "id": its decimal id}.
class ZTDatabaseInfo final : public ZTModel<ZTDatabaseInfo, "ZTDatabaseInfo"> {
public:
    ZTDatabaseInfo() = default;
    ZTDatabaseInfo(std::string name, std::string databaseIdentifier, std::string path)
        : name(std::move(name)), databaseIdentifier(std::move(databaseIdentifier)), path(std::move(path)) {}

    static ZTEKObjectMapping objectMapping();

    std::string name;
    std::string databaseIdentifier;
    std::string path;
};
