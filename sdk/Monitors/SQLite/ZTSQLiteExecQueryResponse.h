#pragma once

#include <string>
#include <vector>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/RequestHandling/ResponseSender/ZTResponsePayload.h"

// The answer of "sqlite.exec-query": {"columns": [names], "rows": [[cell texts]]}, both always written.
class ZTSQLiteExecQueryResponse final : public ZTModel<ZTSQLiteExecQueryResponse, "ZTSQLiteExecQueryResponse"> {
public:
    ZTSQLiteExecQueryResponse() = default;
    ZTSQLiteExecQueryResponse(std::vector<std::vector<std::string>> rows, std::vector<std::string> columns)
        : columns(std::move(columns)), rows(std::move(rows)) {}

    // The map's header, its two keys and the headers of its two arrays at their largest.
    static constexpr uint64_t kMapOverhead = 1 + 8 + 5 + 5 + 5;
    // The most MessagePack bytes the column names and rows may take for the answer to fit one frame.
    static constexpr uint64_t kMaximumResultSize = ZTResponsePayload::kMaximumDataSize - kMapOverhead;

    static ZTEKObjectMapping objectMapping();

    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};
