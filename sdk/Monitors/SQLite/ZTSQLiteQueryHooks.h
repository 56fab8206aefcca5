#pragma once

#include <sqlite3.h>

// The functions put in front of SQLite's entry points in every loaded image (but the SDK's own and
// the platform library), and the definitions they call on. From SQLite 3.14.0 on the three open
// functions are rebound and each connection gets the profile trace (connections opened straight
// through the library are traced by an auto extension); before it, exec and step are timed here.
//
// All of them have internal linkage: a host function of the same name must never take their place
// (a default-visibility definition in the SDK's library could be interposed by the host's).
struct ZTSQLiteQueryHooks {
    using Open = int (*)(const char*, sqlite3**);
    using Open16 = int (*)(const void*, sqlite3**);
    using OpenV2 = int (*)(const char*, sqlite3**, int, const char*);
    using Exec = int (*)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**);
    using Step = int (*)(sqlite3_stmt*);
    using TraceCallback = int (*)(unsigned, void*, void*, void*);

    Open open;
    Open16 open16;
    OpenV2 openV2;
    Exec exec;
    Step step;
    // The profile-trace callback: hands each finished statement with its nanoseconds to the interceptor.
    TraceCallback traceCallback;
    // Where each replacement finds the definition it stands in front of; null until rebound.
    Open* originalOpen;
    Open16* originalOpen16;
    OpenV2* originalOpenV2;
    Exec* originalExec;
    Step* originalStep;
};

// The replacements and the slots of what they replace.
const ZTSQLiteQueryHooks& sqliteQueryHooks();

// Rebinds the functions that suit this SQLite version (3014000 and later: the open functions);
// true when the rebinding was registered.
bool installSQLiteQueryHooks(int libraryVersionNumber);
