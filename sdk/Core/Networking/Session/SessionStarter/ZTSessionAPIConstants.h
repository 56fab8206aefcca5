#pragma once

inline constexpr const char* kZTAPIErrorDomain = "kZTAPIErrorDomain";
inline constexpr const char* kSessionResponseCodeKey = "code";
inline constexpr const char* kSessionResponseSessionIDKey = "id";
inline constexpr const char* kSessionResponseDispatcherKey = "dispatcherAddress";
inline constexpr const char* kSessionResponseTokenKey = "connectionToken";
inline constexpr const char* kSessionURLKey = "sessionUrl";
inline constexpr const char* kAPIAppNotFoundError = "app-not-found";
inline constexpr const char* kAPIInvalidParamsError = "invalid-params";
inline constexpr const char* kAPIPlatformMismatchError = "platform-mismatch";
inline constexpr const char* kAPIDispatcherUnavailableError = "dispatchers-not-available";
inline constexpr const char* kAPIInternalError = "internal-error";

enum ZTAPIErrorCode : int64_t {
    ZTAPIErrorAppNotFound = 102,
    ZTAPIErrorInvalidParams = 103,
    ZTAPIErrorPlatformMismatch = 104,
    ZTAPIErrorDispatchersNotAvailable = 106,
    ZTAPIErrorInternal = 107,
    ZTAPIErrorUnknown = 110,
};
