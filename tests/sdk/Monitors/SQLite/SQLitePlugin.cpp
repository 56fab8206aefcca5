#include <sqlite3.h>

// What the plugin's GOT holds for SQLite's open function.
extern "C" void* zt_plugin_open_v2_address()
{
    return reinterpret_cast<void*>(&sqlite3_open_v2);
}
