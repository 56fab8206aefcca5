#pragma once

#include <optional>
#include <string>

#include "Core/RequestHandling/ZTRequest.h"
#include "Monitors/FileSystem/ZTRequestValidation.h"

// A request of the file-system monitor about one path, its "path" argument (text).
class ZTFSPathRequest : public ZTRequest, public ZTRequestValidation {
public:
    explicit ZTFSPathRequest(const ZTPacket& packet);

    std::vector<std::string> requiredFields() const override { return {"path"}; }
    bool hasValueForField(const std::string& name) const override;

    const std::optional<std::string>& path() const { return path_; }

protected:
    // The text argument of that name; nullopt when it is missing or not text.
    std::optional<std::string> textArgument(const char* name) const;

private:
    std::optional<std::string> path_;
};
