#pragma once

#include <cstdint>
#include <string>

#include "platform/values/Error.h"

enum ZTFSErrorCode : int64_t {
    ZTFSErrorRequestInvalid = 101,
    ZTFSErrorNotADirectory = 102,
    ZTFSErrorDoesNotExist = 103,
    ZTFSErrorEnumeratorFailure = 104,
    ZTFSErrorContentOfDirectory = 105,
    ZTFSErrorFileTooLarge = 106,
    ZTFSErrorInsufficientRights = 107,
    ZTFSErrorTargetExists = 108,
    ZTFSErrorStatFailed = 109,
    ZTFSErrorInvalidContent = 110,
};

// Makes the errors of the file-system monitor: domain "ZTFSMonitorDomain", the code and its text.
class ZTFSErrorFactory {
public:
    static constexpr const char* kErrorDomain = "ZTFSMonitorDomain";

    // Nothing happens when outError is null.
    void errorWithCode(int64_t code, const zentari::platform::Error& underlyingError, zentari::platform::Error* outError) const;
    void errorWithCode(int64_t code, zentari::platform::Error* outError) const;
    std::string messageForCode(int64_t code) const;
};
