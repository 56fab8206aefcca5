#pragma once

#include "zentari/ZentariVersion.h"

inline constexpr const char* ZTPlatformTypeOSX = "macOS";
inline constexpr const char* ZTPlatformTypeIOS = "ios";
inline constexpr const char* ZTPlatformTypeTVOS = "appletv";
inline constexpr const char* ZTDevelopmentStackFlutter = "flutter";
inline constexpr const char* ZTDevelopmentStackNative = "native";
inline constexpr const char* ZTUnknownValue = "Unknown";
inline constexpr const char* ZentariSDKVersion = ZENTARI_VERSION_STRING;
