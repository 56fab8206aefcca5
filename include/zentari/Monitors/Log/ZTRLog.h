#pragma once

// The host's log call: one line for the log monitor, as a "user" event of the given level
// (ZTLogEventLevel: 2 verbose, 3 debug, 4 info, 5 warn, 6 error, 7 assert) and tag (may be null).
// format is a printf format (no "%@"); a null format logs nothing. Returns at once, reports nothing.
extern "C" void ZTRLog(unsigned level, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
