#pragma once

#include <sqlite3.h>

#include <cstdint>

// The functions put in front of SQLite's entry points in every loaded image (but the SDK's own and
// the platform library), and the definitions they call on. From SQLite 3.14.0 on the three open
// functions are rebound and each connection gets the profile trace (connections opened straight
// through the library are traced by an auto extension); before it, exec and step are timed here.
extern "C" {
extern int (*original_sqlite3_open)(const char*, sqlite3**);
extern int (*original_sqlite3_open16)(const void*, sqlite3**);
extern int (*original_sqlite3_open_v2)(const char*, sqlite3**, int, const char*);
extern int (*original_sqlite3_exec)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**);
extern int (*original_sqlite3_step)(sqlite3_stmt*);

int fake_sqlite3_open(const char* filename, sqlite3** database);
int fake_sqlite3_open16(const void* filename, sqlite3** database);
int fake_sqlite3_open_v2(const char* filename, sqlite3** database, int flags, const char* vfs);
int fake_sqlite3_exec(sqlite3* database, const char* sql, int (*callback)(void*, int, char**, char**), void* argument,
                      char** errorMessage);
int fake_sqlite3_step(sqlite3_stmt* statement);

// The profile-trace callback: hands each finished statement with its nanoseconds to the interceptor.
int trace_callback(unsigned type, void* context, void* statement, void* nanoseconds);
}

// Rebinds the functions that suit this SQLite version (3014000 and later: the open functions);
// true when the rebinding was registered.
bool installSQLiteQueryHooks(int libraryVersionNumber);
