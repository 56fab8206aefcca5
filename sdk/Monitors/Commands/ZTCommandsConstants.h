#pragma once

#include <cstdint>

// The error domain and codes of command answers.
inline constexpr const char* ZTCommandsMonitorDomain = "ZTCommandsMonitorDomain";
inline constexpr int64_t ZTCommandFailedError = 101;
inline constexpr int64_t ZTCommandNotFoundError = 102;

// Keys of the execute request and of the argument descriptors.
inline constexpr const char* kZTCommandNameKey = "name";
inline constexpr const char* kZTCommandCategoryKey = "category";
inline constexpr const char* kZTCommandTypedKey = "typed";
inline constexpr const char* kZTCommandArgumentsKey = "arguments";
inline constexpr const char* kZTCommandArgumentNameKey = "name";
inline constexpr const char* kZTCommandArgumentTypeKey = "type";
inline constexpr const char* kZTCommandArgumentValueKey = "value";
