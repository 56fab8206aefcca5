#pragma once

#include <cstddef>

#include "platform/values/Map.h"

// Dictionaries nested deeper than this inside a report's extra data are cut off there.
inline constexpr size_t kZTSentryMaximumExtraDepth = 32;

// The extra data of a report in a form the JSON writer always accepts, key by key: a dictionary is
// sanitized in turn whatever its key; a date becomes its report text; any other entry is left out
// when its key begins with "__sentry" and otherwise goes in as zt_sentry_sanitizeValue makes it.
zentari::platform::Map zt_sentry_sanitize(const zentari::platform::Map& dictionary);

// One value made writable as JSON: strings, booleans, finite numbers and null stay; dates become
// their report text, URLs their absolute text, other values their description; arrays and
// dictionaries are rebuilt from sanitized elements, with nil elements and entries left out and
// keys that are not strings written as their description.
zentari::platform::Value zt_sentry_sanitizeValue(const zentari::platform::Value& value);
