#include "Monitors/FileSystem/FSDriver/ZTFSErrorFactory.h"

void ZTFSErrorFactory::errorWithCode(int64_t code, const zentari::platform::Error& underlyingError, zentari::platform::Error* outError) const
{
    if (outError)
        *outError = zentari::platform::Error(kErrorDomain, code, messageForCode(code), underlyingError);
}

void ZTFSErrorFactory::errorWithCode(int64_t code, zentari::platform::Error* outError) const
{
    if (outError)
        *outError = zentari::platform::Error(kErrorDomain, code, messageForCode(code));
}

std::string ZTFSErrorFactory::messageForCode(int64_t code) const
{
    switch (code) {
    case ZTFSErrorRequestInvalid: return "Request invalid";
    case ZTFSErrorNotADirectory: return "Given URL is a file, expected a directory URL";
    case ZTFSErrorDoesNotExist: return "Given URL does not exist";
    case ZTFSErrorEnumeratorFailure: return "NSDirectoryEnumerator failure";
    case ZTFSErrorContentOfDirectory: return "Requesting content of the directory as a file is not supported";
    case ZTFSErrorFileTooLarge: return "Requesting files larger than 5MB is not supported";
    case ZTFSErrorInsufficientRights: return "Insufficient writes to access URL";
    case ZTFSErrorTargetExists: return "Target URL exists";
    case ZTFSErrorStatFailed: return "'stat()' call failed";
    case ZTFSErrorInvalidContent: return "File content is invalid";
    default: return "Unknown error";
    }
}
